# kiv_add_assets(<target> <picture> [NAME <name>] [REDUCE] [DITHER]
#                [PALETTE <file>] [BANKS <first>-<last>] [OPTIONS <kiv-gfx options...>])
#
# Converts <picture> (PNG or Windows bitmap) with kiv-gfx when the target is
# built, and adds the result to <target>: <name>.c is compiled into it and the
# directory holding <name>.h goes on its include path, so that
# `#include "<name>.h"` finds the arrays and their constants. <name> defaults to
# the picture's file name up to its first dot, made a C identifier (non-letters
# and non-digits become '_'). OPTIONS are passed to kiv-gfx as they are, for
# example `OPTIONS --kind objects --cell 32x32 --compress tiles=lz77`. The
# conversion runs again when the picture or the tool changes.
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
    get_filename_component(name "${source}" NAME)
    string(REGEX REPLACE "^([^.]*)\\..*$" "\\1" name "${name}")
    string(MAKE_C_IDENTIFIER "${name}" name)
  endif()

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
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
