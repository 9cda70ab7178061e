# Links a game by hand, the way the getting-started guide shows it without CMake:
# the compiler driver, kiv's libraries, linker script and header source, then
# kiv-header for the header's fields; the ROM must pass the BIOS's header check and
# run. Also: the header helper on a wrong and a right header, and the CMake header
# template copied as it is must not assemble into a short header.
#   cmake -DCXX=... -DOBJCOPY=... -DSOURCE_DIR=... -DKIV_LIB=... -DHAM_LIB=... -DKIVSYS_LIB=...
#         -DHEADER_TOOL=... -DRUNNER=... -DWORK=... -P hand_link.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include("${CMAKE_CURRENT_LIST_DIR}/run_step.cmake")

function(expect_check rom should_pass)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROM=${rom}" -P "${SOURCE_DIR}/cmake/check_rom_header.cmake"
    RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(should_pass AND NOT code EQUAL 0)
    message(FATAL_ERROR "${rom}: the header check refused it")
  elseif(NOT should_pass AND code EQUAL 0)
    message(FATAL_ERROR "${rom}: the header check accepted a wrong header")
  endif()
endfunction()

set(flags -mcpu=arm7tdmi -mthumb -mthumb-interwork -O2 -fno-exceptions -fno-rtti)
run("${CXX}" ${flags} "-I${SOURCE_DIR}/include" --specs=nano.specs -nostartfiles
  -T "${SOURCE_DIR}/platform/gba.ld" -Wl,--gc-sections
  "${SOURCE_DIR}/examples/template/main.cpp" "${SOURCE_DIR}/platform/rom_header.S"
  -Wl,--start-group "${KIV_LIB}" "${HAM_LIB}" -Wl,--end-group "${KIVSYS_LIB}" -o "${WORK}/mygame.elf")
run("${OBJCOPY}" -O binary "${WORK}/mygame.elf" "${WORK}/mygame.gba")
expect_check("${WORK}/mygame.gba" TRUE)

# The helper sets the fields and corrects the complement.
run("${HEADER_TOOL}" "${WORK}/mygame.gba" --title MYGAME --code AMGE --maker 01 --version 2)
expect_check("${WORK}/mygame.gba" TRUE)
file(READ "${WORK}/mygame.gba" fields OFFSET 160 LIMIT 29)
if(NOT fields MATCHES "^MYGAME")
  message(FATAL_ERROR "the title was not written: '${fields}'")
endif()
# A right header is left as it is.
file(SHA256 "${WORK}/mygame.gba" before)
run("${HEADER_TOOL}" "${WORK}/mygame.gba")
run("${HEADER_TOOL}" "${WORK}/mygame.gba" --check)
file(SHA256 "${WORK}/mygame.gba" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "kiv-header changed a right header")
endif()

# A wrong complement (a header source edited by hand) is refused, then mended.
file(READ "${SOURCE_DIR}/platform/rom_header.S" header)
string(REGEX REPLACE "\\.byte +0x[0-9a-f]+( +/\\* complement)" ".byte   0x00\\1" wrong "${header}")
if(wrong STREQUAL header)
  message(FATAL_ERROR "rom_header.S has no complement line to spoil")
endif()
file(WRITE "${WORK}/wrong_header.S" "${wrong}")
run("${CXX}" ${flags} "-I${SOURCE_DIR}/include" --specs=nano.specs -nostartfiles
  -T "${SOURCE_DIR}/platform/gba.ld" -Wl,--gc-sections
  "${SOURCE_DIR}/examples/template/main.cpp" "${WORK}/wrong_header.S"
  -Wl,--start-group "${KIV_LIB}" "${HAM_LIB}" -Wl,--end-group "${KIVSYS_LIB}" -o "${WORK}/wrong.elf")
run("${OBJCOPY}" -O binary "${WORK}/wrong.elf" "${WORK}/wrong.gba")
expect_check("${WORK}/wrong.gba" FALSE)
execute_process(COMMAND "${HEADER_TOOL}" "${WORK}/wrong.gba" --check RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
if(code EQUAL 0)
  message(FATAL_ERROR "kiv-header --check accepted a wrong complement")
endif()
run("${HEADER_TOOL}" "${WORK}/wrong.gba")
expect_check("${WORK}/wrong.gba" TRUE)

# An image without the boot logo (the ELF file) is refused, not patched.
execute_process(COMMAND "${HEADER_TOOL}" "${WORK}/mygame.elf" --title X RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
if(code EQUAL 0)
  message(FATAL_ERROR "kiv-header wrote a header into an image without the boot logo")
endif()

# kiv_add_rom's template, copied unfilled, stops the assembler instead of a short header.
configure_file("${SOURCE_DIR}/cmake/rom_header.S.in" "${WORK}/copied_header.S" COPYONLY)
execute_process(COMMAND "${CXX}" -x assembler-with-cpp -c "${WORK}/copied_header.S" -o "${WORK}/copied_header.o"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0 OR NOT err MATCHES "192 bytes")
  message(FATAL_ERROR "the unfilled header template assembled: ${err}")
endif()

# The ROM runs: the template prints its line and keeps going until --end-at.
run("${RUNNER}" "${WORK}/mygame.gba" --end-at 30 --keys 5:0x10)
if(NOT run_output MATCHES "template: running")
  message(FATAL_ERROR "the hand-linked ROM did not run: ${run_output}")
endif()
message("hand-linked ROM: ${run_output}")
