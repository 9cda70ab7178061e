#!/usr/bin/env bash
# scripts/demo.sh from an empty build directory: it builds the showcase and what the
# showcase needs, plays it, and builds no test ROM, benchmark or other example.
#   demo_builds_showcase_only.sh WORK_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"

KIV_BUILD_DIR="$work/build" KIV_DEMO_OUT="$work/out" "$root/scripts/demo.sh" >"$work/demo.log" 2>&1 || {
    tail -40 "$work/demo.log"
    echo "demo.sh failed"
    exit 1
}
grep -q "== demo: 3/4 building" "$work/demo.log" || { echo "no progress shown"; exit 1; }
for shot in 00-title.png 01-day.png 04-run.png; do
    [ -s "$work/out/$shot" ] || { echo "missing screenshot $shot"; exit 1; }
done
roms=$(cd "$work/build/console" && find . -name '*.gba' | sort)
if [ "$roms" != "./examples/showcase.gba" ]; then
    echo "demo.sh built more than the showcase:"
    echo "$roms"
    exit 1
fi
echo "built only: $roms"
