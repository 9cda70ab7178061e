#!/usr/bin/env bash
# Builds the showcase ROM, and only what it needs (kiv-run, kiv-gfx, the console
# libraries), and plays it headless with scripted keys, writing screenshots to
# out/showcase/ (KIV_DEMO_OUT names another directory) and, where ImageMagick is
# installed, a short animation of the night run. Each step is announced, and the
# build shows its progress.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIV_BUILD_DIR:-"$root/build"}
out=${KIV_DEMO_OUT:-"$root/out/showcase"}
jobs=$(nproc 2>/dev/null || echo 2)

step() { printf '\n== demo: %s\n' "$1"; }

step "1/4 dependencies"
"$root/scripts/install-deps.sh"
step "2/4 configuring $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what the showcase needs: the runner, the picture converter, the console
# libraries and the showcase ROM; no test ROM, benchmark or other example.
step "3/4 building kiv-run, kiv-gfx and the showcase"
cmake --build "$build" -j"$jobs" --target kiv-run kiv-gfx kiv_console-configure
cmake --build "$build/console" -j"$jobs" --target showcase
step "4/4 playing the showcase"

rm -rf "$out/frames"
mkdir -p "$out/frames"
# The script: daylight at the crossroads; up to a gem and through it; A for the
# night and its spotlight; a diagonal run to the river; SELECT prints the frame
# budget. Frames count from the game's start, after the title screen's frames
# (SHOWCASE_START in examples/CMakeLists.txt).
start=172
at() { echo $(($1 + start)); }
frames=()
for f in $(seq 170 2 230); do frames+=(--shot "$(at "$f"):$out/frames/$f.png"); done
"$build/runner/kiv-run" "$build/console/examples/showcase.gba" \
  --shot 60:"$out/00-title.png" \
  --shot "$(at 40):$out/01-day.png" \
  --keys "$(at 50):UP+B" --keys "$(at 85):0" --shot "$(at 90):$out/02-gem.png" \
  --keys "$(at 92):UP+RIGHT" --keys "$(at 112):0" \
  --keys "$(at 120):A" --keys "$(at 122):0" --shot "$(at 165):$out/03-night.png" \
  --keys "$(at 170):DOWN+RIGHT+B" --keys "$(at 215):0" --shot "$(at 214):$out/04-run.png" \
  --keys "$(at 235):SELECT" --keys "$(at 237):0" \
  "${frames[@]}" --end-at "$(at 240)"

if convert -version 2>/dev/null | grep -q ImageMagick; then
  convert -delay 3 -loop 0 "$out"/frames/*.png "$out/showcase.gif"
  echo "animation: $out/showcase.gif"
fi
echo "screenshots in $out/"
