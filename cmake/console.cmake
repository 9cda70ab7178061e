# The console build: libkivsys (runtime), libkiv (library modules), libham (the
# background layer) and, for the top-level project, the test ROMs, the benchmark
# and the examples.
set(KIV_LINKER_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/platform/gba.ld" CACHE INTERNAL "")
include("${CMAKE_CURRENT_LIST_DIR}/KivRom.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/KivAssets.cmake")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g")

set(KIV_WARNINGS -Wall -Wextra -Werror)

add_library(kivsys STATIC
  platform/crt0.S
  platform/irq.S
  platform/trace.S
  platform/system.cpp
  platform/assert_font.cpp)
target_include_directories(kivsys PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
target_compile_options(kivsys PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KIV_WARNINGS}>)

add_library(kiv STATIC
  src/kivAssert.cpp
  src/kivBg.cpp
  src/kivDma.cpp
  src/kivInt.cpp
  src/kivObj.cpp
  src/kivObj.text.iwram.cpp
  src/kivObjRotScale.cpp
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
target_include_directories(kiv PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
target_compile_options(kiv PRIVATE ${KIV_WARNINGS} -finstrument-functions -mpoke-function-name)

# The background layer: tile and map sets in video RAM. It reports through the
# library's kiv_DebugAssert, and the library's background modules call it.
add_library(ham STATIC platform/ham/ham.cpp)
target_include_directories(ham PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
target_compile_options(ham PRIVATE ${KIV_WARNINGS})
target_link_libraries(ham PUBLIC kiv)

option(KIV_BUILD_TESTS "Build the test ROMs, the benchmark and the examples" ${PROJECT_IS_TOP_LEVEL})
if(KIV_BUILD_TESTS)
  enable_testing()
  set(KIV_RUNNER "" CACHE FILEPATH "kiv-run, to register the test ROMs with ctest")
  add_subdirectory(tests)
  add_subdirectory(bench)
  add_subdirectory(examples)
endif()
