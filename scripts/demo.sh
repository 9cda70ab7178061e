#!/usr/bin/env bash
# Builds the showcase ROM and runs it headless with scripted keys, writing
# screenshots to out/showcase/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIV_BUILD_DIR:-"$root/build"}
out="$root/out/showcase"
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

mkdir -p "$out"
"$build/runner/kiv-run" "$build/console/examples/showcase.gba" \
  --frames 2000 --shot-dir "$out" \
  --shot 30:"$out/01-start.png" \
  --keys 40:RIGHT --keys 100:0 --shot 110:"$out/02-moved.png" \
  --keys 120:DOWN+A --keys 180:0 --shot 190:"$out/03-fill.png" \
  --end-at 200
echo "screenshots in out/showcase/"
