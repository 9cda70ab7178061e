#!/usr/bin/env bash
# Builds the reference documentation (HTML) from the public headers and the guide;
# any Doxygen warning fails the build. Output: $KIV_BUILD_DIR/docs/html (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIV_BUILD_DIR:-"$root/build"}
command -v doxygen >/dev/null || "$root/scripts/install-deps.sh"
mkdir -p "$build/docs"
KIV_ROOT="$root" KIV_DOCS_OUT="$build/docs" doxygen "$root/docs/Doxyfile"
echo "reference: $build/docs/html/index.html"
