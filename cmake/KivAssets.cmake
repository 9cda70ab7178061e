# kiv_add_assets(<target> <picture> [NAME <name>] [REDUCE] [DITHER]
#                [PALETTE <file>] [BANKS <first>-<last>] [OPTIONS <kiv-gfx options...>])
#
# Converts <picture> (PNG or Windows bitmap) with kiv-gfx when the target is
# built, and adds the result to <target>: <name>.c is compiled into it and the
# directory holding <name>.h goes on its include path, so that
# `#include "<name>.h"` finds the arrays and their constants. <name> defaults to
# the picture's file name up to its first dot (a leading dot counts as part of
# the name), made a C identifier (non-letters and non-digits become '_').
# OPTIONS are passed to kiv-gfx as they are, for example
# `OPTIONS --kind objects --cell 32x32 --compress tiles=lz77`; the name, the
# output directory and the format are the function's own (NAME sets the name).
# The conversion runs again when the picture or the tool changes.
#
# The header's directory is a quote-only include path (-iquote): `#include
# "level.h"` finds it, `#include <math.h>` never finds a picture's math.h.
# Names of the library's own headers (kiv, kiv_hw, ham) are refused, and so are
# two pictures of one target with the same name in any letter case (their
# constants would clash), naming both pictures.
#
# REDUCE and DITHER pass --reduce and --dither (the picture's colours are
# reduced to what its kind holds). PALETTE passes --palette with the file's
# full path (relative paths are from the current source directory), and the
# conversion runs again when that file changes. BANKS passes --banks, so that
# several pictures share one palette: for example a world in banks 0-11 and
# its HUD font in banks 12-15.
#
# The tool is the target kiv-gfx when the project builds it, else the program
# named by the cache variable KIV_GFX, else kiv-gfx on the PATH.

set(KIV_GFX "" CACHE FILEPATH "kiv-gfx, which converts pictures at build time (kiv_add_assets)")

function(kiv_add_assets target picture)
  cmake_parse_arguments(A "REDUCE;DITHER" "NAME;PALETTE;BANKS" "OPTIONS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kiv_add_assets: unexpected arguments: ${A_UNPARSED_ARGUMENTS}")
  endif()
  foreach(option IN LISTS A_OPTIONS)
    if(option MATCHES "^(-n|--name)$")
      message(FATAL_ERROR "kiv_add_assets(${target} ${picture}): give the name as NAME, not in OPTIONS (${option})")
    elseif(option MATCHES "^(-o|--output-dir|-f|--format)$")
      message(FATAL_ERROR "kiv_add_assets(${target} ${picture}): ${option} is not an option here: the C source and header "
        "go to the target's own directory (run kiv-gfx yourself for binary files)")
    endif()
  endforeach()

  if(TARGET kiv-gfx)
    set(tool "$<TARGET_FILE:kiv-gfx>")
    set(tool_dependency kiv-gfx)
  else()
    if(NOT KIV_GFX)
      find_program(KIV_GFX_PROGRAM kiv-gfx)
      if(NOT KIV_GFX_PROGRAM)
        message(FATAL_ERROR "kiv_add_assets: kiv-gfx not found; set KIV_GFX to its path")
      endif()
      set(KIV_GFX "${KIV_GFX_PROGRAM}")
    endif()
    set(tool "${KIV_GFX}")
    set(tool_dependency "${KIV_GFX}")
  endif()

  get_filename_component(source "${picture}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(A_NAME)
    set(name "${A_NAME}")
  else()
    # As kiv-gfx names it: up to the first dot after the first character.
    get_filename_component(name "${source}" NAME)
    string(REGEX REPLACE "^(.[^.]*)\\..*$" "\\1" name "${name}")
    string(MAKE_C_IDENTIFIER "${name}" name)
  endif()
  if(name MATCHES "^(kiv|kiv_hw|ham)$")
    message(FATAL_ERROR "kiv_add_assets(${target} ${picture}): the name '${name}' would make ${name}.h, the name of a "
      "header of the library; give another NAME")
  endif()
  # One name per target, in any letter case: the constants are upper case.
  string(TOLOWER "${name}" key)
  get_property(taken TARGET ${target} PROPERTY KIV_ASSET_NAMES)
  foreach(entry IN LISTS taken)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 other_key)
    list(GET entry 1 other_picture)
    if(other_key STREQUAL key)
      message(FATAL_ERROR "kiv_add_assets: ${other_picture} and ${source} both make '${name}' for target ${target}; "
        "give one of them another NAME")
    endif()
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY KIV_ASSET_NAMES "${key}|${source}")

  set(colour_options "")
  set(palette_dependency "")
  if(A_REDUCE)
    list(APPEND colour_options --reduce)
  endif()
  if(A_DITHER)
    list(APPEND colour_options --dither)
  endif()
  if(A_PALETTE)
    get_filename_component(palette_file "${A_PALETTE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND colour_options --palette "${palette_file}")
    set(palette_dependency "${palette_file}")
  endif()
  if(A_BANKS)
    list(APPEND colour_options --banks "${A_BANKS}")
  endif()

  # A directory per target: two ROMs of one directory may convert pictures of the
  # same name (with other options) without their rules colliding.
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/kiv_assets/${target}")
  add_custom_command(
    OUTPUT "${dir}/${name}.c" "${dir}/${name}.h"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${tool}" --quiet --name "${name}" --output-dir "${dir}" ${colour_options} ${A_OPTIONS} "${source}"
    DEPENDS "${source}" ${palette_dependency} ${tool_dependency}
    COMMENT "Converting ${picture} (${name})"
    VERBATIM)
  target_sources(${target} PRIVATE "${dir}/${name}.c" "${dir}/${name}.h")
  # Quote includes only: a generated header never stands in for a system one.
  target_compile_options(${target} PRIVATE "-iquote${dir}")
endfunction()
