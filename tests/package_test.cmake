# The paths a game developer takes, each built and run from scratch:
#   MODE=game-project: a game's project that adds kiv with add_subdirectory; the host
#     side of kiv configured for kiv-run alone, without any test framework.
#   MODE=install: kiv installed into a scratch prefix, examples/template built against
#     it with find_package(kiv) and run with the installed kiv-run, its test run by
#     ctest; and a game's project with a passing and a failing test (kiv_add_test).
#   cmake -DMODE=... -DSOURCE_DIR=... -DBUILD_DIR=... -DRUNNER=... -DWORK=... -P package_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include("${CMAKE_CURRENT_LIST_DIR}/run_step.cmake")

function(expect_template_runs runner rom)
  run("${runner}" "${rom}" --end-at 60 --keys 10:0x0010)
  if(NOT run_output MATCHES "template: running")
    message(FATAL_ERROR "${rom} did not run: ${run_output}")
  endif()
  message("${rom}: ${run_output}")
endfunction()

if(MODE STREQUAL "game-project")
  # The host side for kiv-run: no GoogleTest, no doctest needed.
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK}/kiv-host" -DBUILD_TESTING=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/game-project" -B "${WORK}/game"
    "-DKIV_SOURCE_DIR=${SOURCE_DIR}")
  run("${CMAKE_COMMAND}" --build "${WORK}/game")
  expect_template_runs("${RUNNER}" "${WORK}/game/mygame.gba")
elseif(MODE STREQUAL "install")
  set(prefix "${WORK}/prefix")
  run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
  foreach(f include/kiv.h include/kiv_hw.h include/ham.h lib/libkiv.a lib/libkiv-release.a lib/libham.a
            lib/libham-release.a lib/libkivsys.a share/kiv/gba.ld share/kiv/rom_header.S include/kiv_font.h
            share/kiv/kiv_font.png bin/kiv-run
            bin/tintor bin/kiv-gfx bin/kiv-header lib/cmake/kiv/kivConfig.cmake lib/cmake/kiv/KivRom.cmake
            lib/cmake/kiv/KivAssets.cmake lib/cmake/kiv/gba.toolchain.cmake
            include/kiv_test.h lib/libkiv-test.a share/kiv/doctest/doctest/doctest.h lib/cmake/kiv/KivTest.cmake)
    if(NOT EXISTS "${prefix}/${f}")
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/template" -B "${WORK}/template"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_TOOLCHAIN_FILE=${prefix}/lib/cmake/kiv/gba.toolchain.cmake")
  # A game copied from the template builds optimised unless told otherwise.
  file(STRINGS "${WORK}/template/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
  if(NOT build_type MATCHES "=RelWithDebInfo$")
    message(FATAL_ERROR "the template's default build type is not RelWithDebInfo: ${build_type}")
  endif()
  run("${CMAKE_COMMAND}" --build "${WORK}/template")
  expect_template_runs("${prefix}/bin/kiv-run" "${WORK}/template/template.gba")
  # The template's own test, through ctest.
  run("${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/template" --output-on-failure)
  if(NOT run_output MATCHES "template-test [.]+ +Passed")
    message(FATAL_ERROR "the template's test did not run: ${run_output}")
  endif()

  # A game's project with a passing and a failing test: ctest fails on the second
  # alone, which shows each failure with its place.
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/game-tests" -B "${WORK}/game-tests"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_TOOLCHAIN_FILE=${prefix}/lib/cmake/kiv/gba.toolchain.cmake")
  run("${CMAKE_COMMAND}" --build "${WORK}/game-tests")
  execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/game-tests" --output-on-failure
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(code EQUAL 0 OR NOT out MATCHES "score-tests [.]+ +Passed" OR NOT out MATCHES "score-tests-failing [.]+[*]+Failed"
     OR NOT out MATCHES "1 tests failed out of 2")
    message(FATAL_ERROR "expected score-tests to pass and score-tests-failing to fail")
  endif()
  include("${SOURCE_DIR}/tests/game-tests/expect_failing.cmake")
  kiv_expect_failing_output("${out}")
else()
  message(FATAL_ERROR "MODE must be game-project or install")
endif()
