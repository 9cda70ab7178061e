# The console build: libkivsys (runtime), libkiv (library modules, in a debug and a
# release variant) and, for the top-level project, the test ROMs, the benchmark and
# the examples.
set(KIV_LINKER_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/platform/gba.ld" CACHE INTERNAL "")
include("${CMAKE_CURRENT_LIST_DIR}/KivRom.cmake")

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
  platform/system.cpp)
target_compile_options(kivsys PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS}>)

set(KIV_SOURCES
  src/kivAssert.cpp
  src/kivBg.cpp
  src/kivDma.cpp
  src/kivInt.cpp
  src/kivObj.cpp
  src/kivObj.text.iwram.cpp
  src/kivObjRotScale.cpp
  src/kivPad.cpp
  src/kivSwi.cpp)

# The debug variant (the default): every check, and the profiling hooks that record
# the call stack.
add_library(kiv STATIC ${KIV_SOURCES})
target_compile_options(kiv PRIVATE ${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS} ${KIV_TRACE_FLAGS})

# The release variant: the same modules without checks and hooks.
add_library(kiv_release STATIC ${KIV_SOURCES})
target_compile_options(kiv_release PRIVATE ${KIV_WARNINGS} ${KIV_LIBRARY_FLAGS})
target_compile_definitions(kiv_release PRIVATE KIV_RELEASE)
set_target_properties(kiv_release PROPERTIES OUTPUT_NAME kiv-release)

# Every console library a game links, in link order; a new library is one more
# name here (its target defined above), and kiv_add_rom, install and the package
# pick it up.
set(KIV_EXPORTED_LIBRARIES kiv kiv_release kivsys CACHE INTERNAL "kiv console libraries, in link order")
foreach(lib IN LISTS KIV_EXPORTED_LIBRARIES)
  target_include_directories(${lib} PUBLIC
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>" "$<INSTALL_INTERFACE:include>")
  add_library(kiv::${lib} ALIAS ${lib})
endforeach()
# Public headers, installed as they are.
set(KIV_PUBLIC_HEADERS include/kiv.h include/kiv_hw.h)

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
