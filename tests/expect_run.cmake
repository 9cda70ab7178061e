# Runs a ROM and checks the runner's exit code and, optionally, its output.
# cmake -DRUNNER=... -DROM=... [-DARGS=a;b] -DEXPECT_EXIT=n [-DEXPECT_OUTPUT=regex] -P expect_run.cmake
execute_process(COMMAND "${RUNNER}" "${ROM}" ${ARGS}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
message("${out}${err}")
if(NOT "${code}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "expected exit code ${EXPECT_EXIT}, got ${code}")
endif()
if(EXPECT_OUTPUT)
  string(REGEX REPLACE "\n" " " flat "${out}")
  if(NOT flat MATCHES "${EXPECT_OUTPUT}")
    message(FATAL_ERROR "output does not match: ${EXPECT_OUTPUT}")
  endif()
endif()
