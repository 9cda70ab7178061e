# The host build: the runner, tintor and kiv-header, and the console tree as a
# sub-build. A game developer needs none of the tests: BUILD_TESTING=OFF builds the
# tools and the libraries with neither the test frameworks nor the test ROMs.
option(BUILD_TESTING "Build the tests (host and console) and register them with ctest" ON)
if(BUILD_TESTING)
  enable_testing()
endif()

set(KIV_HOST_WARNINGS -Wall -Wextra -Werror)

set(KIV_CONSOLE_BINARY_DIR "${CMAKE_BINARY_DIR}/console")

add_subdirectory(runner)
add_subdirectory(tools/common)
add_subdirectory(tools/tintor)
add_subdirectory(tools/kiv-gfx)
add_subdirectory(tools/kiv-header)

# A BIOS image of the user's own, to run every test ROM with instead of the emulator's
# built-in replacement (kiv-run --bios). None is shipped or downloaded.
set(KIV_RUN_BIOS "" CACHE FILEPATH "BIOS image to run the test ROMs with (empty: the emulator's built-in one)")
option(KIV_RELEASE "Link the project's ROMs with the release variant of libkiv" OFF)

# The test tools go to the console tree only when it builds tests; otherwise CMake
# would warn that the project did not use them.
set(KIV_CONSOLE_TEST_ARGS "")
if(BUILD_TESTING)
  set(KIV_CONSOLE_TEST_ARGS
    "-DKIV_RUNNER=$<TARGET_FILE:kiv-run>"
    "-DKIV_HEADER_TOOL=$<TARGET_FILE:kiv-header>"
    "-DKIV_RUN_BIOS=${KIV_RUN_BIOS}")
endif()

include(ExternalProject)
ExternalProject_Add(kiv_console
  SOURCE_DIR "${CMAKE_SOURCE_DIR}"
  BINARY_DIR "${KIV_CONSOLE_BINARY_DIR}"
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/gba.toolchain.cmake"
    "-DKIV_BUILD_TESTS=${BUILD_TESTING}"
    "-DKIV_RELEASE=${KIV_RELEASE}"
    ${KIV_CONSOLE_TEST_ARGS}
    "-DKIV_GFX=$<TARGET_FILE:kiv-gfx>"
  DEPENDS kiv-gfx
  BUILD_ALWAYS ON
  # kiv_console-configure: the console tree alone, for a build of chosen ROMs in it
  # (scripts/demo.sh builds the showcase and nothing else).
  STEP_TARGETS configure
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

# Host tools, installed beside the console side's libraries and package files; a new
# tool is one more target name here.
set(KIV_HOST_TOOLS kiv-run tintor kiv-gfx kiv-header)
include(GNUInstallDirs)
install(TARGETS ${KIV_HOST_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The console tree installs into the same prefix (the one given to cmake --install).
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${KIV_CONSOLE_BINARY_DIR}\" --prefix \"\${CMAKE_INSTALL_PREFIX}\" COMMAND_ERROR_IS_FATAL ANY)")

if(BUILD_TESTING)
  # ctest of this tree also runs the tests that the console tree registers.
  file(WRITE "${CMAKE_BINARY_DIR}/kiv_console_tests.cmake"
    "if(EXISTS \"${KIV_CONSOLE_BINARY_DIR}/CTestTestfile.cmake\")\n  subdirs(\"${KIV_CONSOLE_BINARY_DIR}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/kiv_console_tests.cmake")

  # A game developer's two CMake paths, from scratch: kiv added to a game's project,
  # and kiv installed and found with find_package.
  foreach(mode game-project install)
    add_test(NAME package.${mode}
      COMMAND "${CMAKE_COMMAND}" -DMODE=${mode} "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
        "-DRUNNER=$<TARGET_FILE:kiv-run>" "-DWORK=${CMAKE_BINARY_DIR}/package-${mode}"
        -P "${CMAKE_SOURCE_DIR}/tests/package_test.cmake")
    set_tests_properties(package.${mode} PROPERTIES TIMEOUT 900)
  endforeach()

  # scripts/demo.sh builds the showcase alone, from an empty build directory.
  add_test(NAME demo.builds-showcase-only
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/demo_builds_showcase_only.sh" "${CMAKE_BINARY_DIR}/demo-test")
  set_tests_properties(demo.builds-showcase-only PROPERTIES TIMEOUT 1500)

  # The reference documentation builds without a warning.
  find_program(KIV_DOXYGEN doxygen)
  if(KIV_DOXYGEN)
    add_test(NAME docs.reference-without-warnings COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/docs.sh")
    set_tests_properties(docs.reference-without-warnings PROPERTIES ENVIRONMENT "KIV_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endif()
endif()
