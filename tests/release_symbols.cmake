# The release variant of libkiv makes no checks and keeps no call-stack trace: none of
# its objects but the assertion module's may refer to kiv_DebugAssert, and none to a
# profiling hook. A module that reports through anything but the check macros fails here.
#   cmake -DNM=... -DLIB=libkiv-release.a -P release_symbols.cmake
execute_process(COMMAND "${NM}" -u "${LIB}" OUTPUT_VARIABLE listing RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(object "")
set(faults "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+):$")
    set(object "${CMAKE_MATCH_1}")
  elseif(line MATCHES "U (kiv_DebugAssert)$" AND NOT object MATCHES "^kivAssert")
    list(APPEND faults "${object} calls kiv_DebugAssert")
  elseif(line MATCHES "U (__cyg_profile_func_(enter|exit)|__kiv_Trace(Enter|Exit)Arm)$")
    list(APPEND faults "${object} calls the profiling hook ${CMAKE_MATCH_1}")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "the release variant still checks or traces:\n  ${faults}")
endif()
