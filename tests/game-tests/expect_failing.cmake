# kiv_expect_failing_output(<output>): what the failing game tests print. Each kind of
# failure names its file, line and expression (or the library check's report) and ends
# where it should; the cases after a failed one still run.
function(kiv_expect_failing_output out)
  string(REGEX REPLACE "\n" " " flat "${out}")
  foreach(expected
      "failing_test.cpp:9: ERROR: CHECK\\( AddPoints\\(1, 2\\) == 4 \\) is NOT correct"
      "the case goes on after a failed CHECK"
      "failing_test.cpp:14: FATAL ERROR: REQUIRE\\( AddPoints\\(0, 0\\) == 1 \\) is NOT correct"
      "src/kivDma:[0-9]+: ERROR: library check failed: pDest != NULL in kiv_DmaCopy32: [^ ]"
      "call stack, innermost first: +#0 kiv_DmaCopy32"
      "the last case ran"
      "test cases: 4 \\| 1 passed \\| 3 failed"
      "assertions: 5 \\| 2 passed \\| 3 failed")
    if(NOT flat MATCHES "${expected}")
      message(FATAL_ERROR "missing from the output: ${expected}\n${out}")
    endif()
  endforeach()
  foreach(unexpected "went on after a failed REQUIRE" "went on after a failed library check" "ASSERTION FAILED")
    if(flat MATCHES "${unexpected}")
      message(FATAL_ERROR "not expected in the output: ${unexpected}\n${out}")
    endif()
  endforeach()
endfunction()

# As a script: runs the failing ROM and checks its output and its code (1).
# cmake -DRUNNER=... -DROM=... -P expect_failing.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${RUNNER}" "${ROM}" --frames 600
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  message("${out}${err}")
  if(NOT code EQUAL 1)
    message(FATAL_ERROR "expected exit code 1, got ${code}")
  endif()
  kiv_expect_failing_output("${out}")
endif()
