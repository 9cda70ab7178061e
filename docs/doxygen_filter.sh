#!/usr/bin/env bash
# Doxygen input filter: the headers' plain C comments are their documentation. A
# comment that opens a line documents the declaration below it, one after code the
# member it follows; section rules and the file's opening comment stay comments.
exec sed -e '1,/\*\//{/^\/\*$/,/\*\//b}' \
  -e '/^[[:space:]]*\/\* -----/b' \
  -e 's|^\([[:space:]]*\)/\*\([^*]\)|\1/**\2|' \
  -e 's|^\([[:space:]]*[^[:space:]/][^/]*[^[:space:]][[:space:]]*\)/\*\([^*]\)|\1/**<\2|' \
  "$1"
