# kiv-header on files it must refuse, each with its own message, and usage
# errors with exit code 2. Run with -DTOOL=<kiv-header> -DWORK=<scratch dir>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# expect(<exit code> <text the error must hold> <arguments...>)
function(expect code text)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 20)
  if(NOT result STREQUAL "${code}")
    message(FATAL_ERROR "kiv-header ${ARGN}: exit ${result}, expected ${code}\n${err}${out}")
  endif()
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "kiv-header ${ARGN}: expected \"${text}\" in:\n${err}")
  endif()
endfunction()

# 192 zero bytes: a header without the boot logo.
execute_process(COMMAND truncate -s 192 "${WORK}/plain.gba")
file(WRITE "${WORK}/empty.gba" "")
file(WRITE "${WORK}/short.gba" "too short")
file(COPY "${WORK}/plain.gba" DESTINATION "${WORK}/ro")
file(CHMOD "${WORK}/ro/plain.gba" PERMISSIONS OWNER_READ GROUP_READ)
# A sparse image over the 32 MB a cartridge holds.
file(COPY "${WORK}/plain.gba" DESTINATION "${WORK}/big")
execute_process(COMMAND truncate -s 40M "${WORK}/big/plain.gba")

expect(1 "no such file" --check "${WORK}/missing.gba")
expect(1 "too short for a cartridge header (9 bytes" --check "${WORK}/short.gba")
expect(1 "too short for a cartridge header (0 bytes" "${WORK}/empty.gba")
expect(1 "more than a cartridge holds" --check "${WORK}/big/plain.gba")
expect(1 "not a regular file" --check "${WORK}")
# Checking a read-only image reads it (and finds no logo in it). The running
# program itself cannot be opened for writing even by root.
expect(1 "no boot logo" --check "${WORK}/ro/plain.gba")
expect(1 "no boot logo" --check "${TOOL}")
# Usage errors.
expect(2 "" --bogus "${WORK}/plain.gba")
expect(2 "" --version 300 "${WORK}/plain.gba")
expect(2 "" )
expect(2 "title takes" --title "far too long a title" "${WORK}/plain.gba")
