# kiv_add_test(<name> SOURCES <files...> [LIBRARIES <libs...>] [FRAMES <limit>])
#
# A game's own doctest cases (#include <kiv_test.h>) built as a console ROM,
# <name>.gba, with the game's libraries and the debug variant of kiv, and registered
# with ctest as <name>: kiv-run runs it, and any failed case fails the entry. Put the
# cases in SOURCES: the linker leaves out cases in a static library that nothing
# references. FRAMES is the run's frame limit (default 3600, one minute of console
# time).
function(_kiv_add_test name)
  cmake_parse_arguments(T "" "FRAMES" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT T_SOURCES)
    message(FATAL_ERROR "kiv_add_test(${name}): give the test sources with SOURCES")
  endif()
  if(NOT TARGET kiv::kiv_test)
    message(FATAL_ERROR "kiv_add_test(${name}): this kiv was built without doctest (Debian package doctest-dev)")
  endif()
  if(NOT T_FRAMES)
    set(T_FRAMES 3600)
  endif()
  kiv_add_rom(${name} SOURCES ${T_SOURCES} LIBRARIES ${T_LIBRARIES} kiv::kiv_test DEBUG)
  # doctest's headers note an ABI change of GCC 7.1 that does not concern a ROM.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-psabi>)
  if(KIV_RUNNER)
    add_test(NAME ${name} COMMAND "${KIV_RUNNER}" "${CMAKE_CURRENT_BINARY_DIR}/${name}.gba" --frames ${T_FRAMES})
  else()
    message(WARNING "kiv_add_test(${name}): kiv-run is not known (KIV_RUNNER): the ROM is built, not registered with ctest")
  endif()
endfunction()

# A macro, so that testing is enabled in the caller's directory (ctest reads the
# tests of the build's top directory and below).
macro(kiv_add_test)
  enable_testing()
  _kiv_add_test(${ARGV})
endmacro()
