#!/usr/bin/env bash
# Builds and runs the cycle benchmark ROM and records its table in docs/benchmarks.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIV_BUILD_DIR:-"$root/build"}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

table=$(mktemp)
debug=$(mktemp)
release=$(mktemp)
trap 'rm -f "$table" "$debug" "$release"' EXIT
"$build/runner/kiv-run" "$build/console/bench/kiv-bench.gba" --frames 3600 | grep -v '^end of benchmark$' > "$debug"
"$build/runner/kiv-run" "$build/console/bench/kiv-bench-release.gba" --frames 3600 | grep -v '^end of benchmark$' > "$release"
# One table: the debug variant's columns, then the release variant's cycles and
# cycles per unit. Both ROMs print the same rows in the same order.
awk -v release="$release" '
  { if ((getline other < release) <= 0) other = "" }
  /^\| path \|/ { print $0 " release | release/unit |"; next }
  /^\|---/       { print $0 "---:|---:|"; next }
  /^\| /         { split(other, r, "|"); gsub(/ /, "", r[3]); gsub(/ /, "", r[5]); printf "%s %9s | %s |\n", $0, r[3], r[5]; next }
  { print }
' "$debug" > "$table"
cat "$table"

doc="$root/docs/benchmarks.md"
# Puts the contents of file $3 between the marker lines $1 and $2 of the document.
replace_section() {
  local begin=$1 end=$2 table=$3
  [ -f "$doc" ] || printf '# Benchmarks\n' > "$doc"
  grep -qF "$begin" "$doc" || printf '\n%s\n%s\n' "$begin" "$end" >> "$doc"
  awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end   { skip = 0 }
    !skip       { print }
  ' "$doc" > "$doc.tmp"
  mv "$doc.tmp" "$doc"
}
replace_section '<!-- console benchmark: begin -->' '<!-- console benchmark: end -->' "$table"

# The asset converter's compressors, on the host.
"$build/tools/kiv-gfx/kivgfx_bench" "$root/examples/assets/level.png" > "$table"
cat "$table"
replace_section '<!-- kiv-gfx benchmark: begin -->' '<!-- kiv-gfx benchmark: end -->' "$table"
echo "updated docs/benchmarks.md"
