# The host build: the runner and tintor, and the console tree as a sub-build.
enable_testing()

set(KIV_HOST_WARNINGS -Wall -Wextra -Werror)

set(KIV_CONSOLE_BINARY_DIR "${CMAKE_BINARY_DIR}/console")

add_subdirectory(runner)
add_subdirectory(tools/common)
add_subdirectory(tools/tintor)
add_subdirectory(tools/kiv-gfx)

# A BIOS image of the user's own, to run every test ROM with instead of the emulator's
# built-in replacement (kiv-run --bios). None is shipped or downloaded.
set(KIV_RUN_BIOS "" CACHE FILEPATH "BIOS image to run the test ROMs with (empty: the emulator's built-in one)")

include(ExternalProject)
ExternalProject_Add(kiv_console
  SOURCE_DIR "${CMAKE_SOURCE_DIR}"
  BINARY_DIR "${KIV_CONSOLE_BINARY_DIR}"
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/gba.toolchain.cmake"
    "-DKIV_RUNNER=$<TARGET_FILE:kiv-run>"
    "-DKIV_RUN_BIOS=${KIV_RUN_BIOS}"
    "-DKIV_GFX=$<TARGET_FILE:kiv-gfx>"
  DEPENDS kiv-gfx
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

# ctest of this tree also runs the tests that the console tree registers.
file(WRITE "${CMAKE_BINARY_DIR}/kiv_console_tests.cmake"
  "if(EXISTS \"${KIV_CONSOLE_BINARY_DIR}/CTestTestfile.cmake\")\n  subdirs(\"${KIV_CONSOLE_BINARY_DIR}\")\nendif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/kiv_console_tests.cmake")
