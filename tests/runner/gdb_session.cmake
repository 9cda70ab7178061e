# kiv-run --gdb end to end: GDB connects over loopback, stops at a breakpoint in
# main, reads the program counter there, disconnects (the stub has no detach,
# and the runner says so) and the ROM runs on to its exit.
#   cmake -DRUNNER=... -DGDB=... -DELF=... -DPORT=... -DWORK=... -P gdb_session.cmake
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/session.gdb" "set pagination off
set confirm off
shell sleep 1
target remote 127.0.0.1:${PORT}
break main
continue
info registers pc
disconnect
")
# Both run at once; the runner's own limits and the timeout here bound the session.
execute_process(
  COMMAND "${RUNNER}" "${ELF}" --gdb ${PORT} --timeout 60
  COMMAND "${GDB}" -q -batch -nx -x "${WORK}/session.gdb" "${ELF}"
  RESULT_VARIABLE codes RESULTS_VARIABLE each OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 90)
message("${out}${err}")
if(NOT out MATCHES "Breakpoint 1, main")
  message(FATAL_ERROR "GDB did not stop at the breakpoint in main")
endif()
if(NOT out MATCHES "pc +0x[0-9a-f]+ +0x[0-9a-f]+ <main")
  message(FATAL_ERROR "the program counter was not in main at the breakpoint")
endif()
if(NOT err MATCHES "use 'disconnect': this stub does not support 'detach'")
  message(FATAL_ERROR "kiv-run did not say how to leave GDB")
endif()
list(GET each 0 runner_code)
if(NOT runner_code EQUAL 0)
  message(FATAL_ERROR "kiv-run ended with ${runner_code} after the session")
endif()
