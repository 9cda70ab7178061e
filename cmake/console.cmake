# The console build: libkivsys (runtime), libkiv (library modules, in a debug and a
# release variant), libham (the background layer) and, for the top-level project,
# the test ROMs, the benchmark and the examples.
set(KIV_LINKER_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/platform/gba.ld" CACHE INTERNAL "")
include("${CMAKE_CURRENT_LIST_DIR}/KivRom.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/KivAssets.cmake")

# Only kiv's own build chooses a build type: a game that adds kiv keeps its own (and
# with it its assert()). The libraries are optimised whatever the game's type is.
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
if(PROJECT_IS_TOP_LEVEL)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g")
endif()

set(KIV_WARNINGS -Wall -Wextra -Werror)
set(KIV_LIBRARY_FLAGS -O2 -g)

add_library(kivsys STATIC
  platform/crt0.S
  platform/irq.S
  platform/trace.S
  platform/system.cpp
  platform/assert_font.cpp)
target_compile_options(kivsys PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS}>)

set(KIV_SOURCES
  src/kivAssert.cpp
  src/kivBg.cpp
  src/kivDma.cpp
  src/kivDmaSet8.S
  src/kivPadCapture.S
  src/kivInt.cpp
  src/kivObj.cpp
  src/kivObj.text.iwram.cpp
  src/kivObjRotScale.cpp
  src/kivObjRotScaleSet.S
  src/kivPad.cpp
  src/kivSwi.cpp
  src/kivPal.cpp
  src/kivPalBg.cpp
  src/kivPalObj.cpp
  src/kivWin.cpp
  src/kivFx.cpp
  src/kivBmp.cpp
  src/kivTile.cpp
  src/kivMap.cpp
  src/kivMapScroll.cpp
  src/kivMapDrawer.cpp
  src/kivBgText.cpp
  src/kivSplash.cpp)

# The debug variant (the default): every check, and the profiling hooks that record
# the call stack.
add_library(kiv STATIC ${KIV_SOURCES})
target_compile_options(kiv PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS} ${KIV_TRACE_FLAGS}>)

# The release variant: the same modules without checks and hooks.
add_library(kiv_release STATIC ${KIV_SOURCES})
target_compile_options(kiv_release PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS}>)
target_compile_definitions(kiv_release PRIVATE KIV_RELEASE)
set_target_properties(kiv_release PROPERTIES OUTPUT_NAME kiv-release)

# The background layer: tile and map sets in video RAM. It reports through the
# library's kiv_DebugAssert, and the library's background modules call it: one for
# each variant of libkiv, so that a release ROM does not pull in the debug one.
add_library(ham STATIC platform/ham/ham.cpp)
target_compile_options(ham PRIVATE ${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS})
target_link_libraries(ham PUBLIC kiv)
add_library(ham_release STATIC platform/ham/ham.cpp)
target_compile_options(ham_release PRIVATE ${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS})
target_compile_definitions(ham_release PRIVATE KIV_RELEASE)
target_link_libraries(ham_release PUBLIC kiv_release)
set_target_properties(ham_release PROPERTIES OUTPUT_NAME ham-release)
# The layer writes the registers and video RAM through the library's private
# hardware headers (src/hw).
foreach(lib ham ham_release)
  target_include_directories(${lib} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
endforeach()

# Every console library a game links, in link order; a library X with a release
# variant has its twin X_release beside it, and a ROM links one of the two. A new
# library is one more name here (its target defined above), and kiv_add_rom,
# install and the package pick it up.
set(KIV_EXPORTED_LIBRARIES kiv kiv_release ham ham_release kivsys CACHE INTERNAL "kiv console libraries, in link order")
foreach(lib IN LISTS KIV_EXPORTED_LIBRARIES)
  target_include_directories(${lib} PUBLIC
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>" "$<INSTALL_INTERFACE:include>")
  add_library(kiv::${lib} ALIAS ${lib})
endforeach()
# Public headers, installed as they are.
set(KIV_PUBLIC_HEADERS include/kiv.h include/kiv_hw.h include/ham.h include/kiv_font.h)
# The default font's picture (kiv_font.h says how to load it), installed beside the
# linker script; KIV_FONT_PICTURE names it in this tree and in the installed package.
set(KIV_FONT_PICTURE "${PROJECT_SOURCE_DIR}/fonts/kiv_font.png" CACHE INTERNAL "kiv's default font picture")

# A game's own test ROMs (kiv_add_test): their main() and doctest, whose header comes
# from the host's doctest package and is installed with kiv. Without it there is no
# kiv_test library, and kiv_add_test says so.
include(GNUInstallDirs)
find_file(KIV_DOCTEST_HEADER doctest/doctest.h PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
set(KIV_TEST_LIBRARY "")
if(KIV_DOCTEST_HEADER)
  set(KIV_DOCTEST_DIR "${CMAKE_CURRENT_BINARY_DIR}/kiv-doctest")
  file(COPY "${KIV_DOCTEST_HEADER}" DESTINATION "${KIV_DOCTEST_DIR}/doctest")
  add_library(kiv_test STATIC platform/test/kiv_test.cpp)
  target_compile_options(kiv_test PRIVATE ${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS} -Wno-psabi)
  target_include_directories(kiv_test PUBLIC
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>" "$<INSTALL_INTERFACE:include>")
  target_include_directories(kiv_test SYSTEM PUBLIC
    "$<BUILD_INTERFACE:${KIV_DOCTEST_DIR}>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_DATADIR}/kiv/doctest>")
  set_target_properties(kiv_test PROPERTIES OUTPUT_NAME kiv-test)
  add_library(kiv::kiv_test ALIAS kiv_test)
  list(APPEND KIV_PUBLIC_HEADERS include/kiv_test.h)
  set(KIV_TEST_LIBRARY kiv_test)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/KivTest.cmake")

include("${CMAKE_CURRENT_LIST_DIR}/KivInstall.cmake")

option(KIV_BUILD_TESTS "Build the test ROMs, the benchmark and the examples" ${PROJECT_IS_TOP_LEVEL})
if(KIV_BUILD_TESTS)
  enable_testing()
  set(KIV_RUNNER "" CACHE FILEPATH "kiv-run, to register the test ROMs with ctest")
  set(KIV_HEADER_TOOL "" CACHE FILEPATH "kiv-header, for the hand-link test")
  add_subdirectory(tests)
  add_subdirectory(bench)
  add_subdirectory(examples)
endif()
