# Profiles runner-profile (ROM without extension) and checks the shares against the
# cycles the ROM measured itself.
# cmake -DRUNNER=... -DROM=... -DWORK=... -P profile_check.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Cycles of the line of the profile that ends with `where`.
function(profile_cycles out text where)
  string(REGEX MATCH "% +([0-9]+)  ${where}\n" line "${text}")
  if(NOT line)
    message(FATAL_ERROR "no line for ${where} in the profile:\n${text}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# |actual - expected| within `percent` % of expected.
function(expect_near what actual expected percent)
  math(EXPR difference "${actual} - ${expected}")
  if(difference LESS 0)
    math(EXPR difference "-${difference}")
  endif()
  math(EXPR allowed "${expected} * ${percent} / 100")
  if(difference GREATER allowed)
    message(FATAL_ERROR "${what}: the profile says ${actual} cycles, the ROM measured ${expected}")
  endif()
  message("${what}: ${actual} cycles in the profile, ${expected} measured")
endfunction()

run("${RUNNER}" "${ROM}.elf" --profile "${WORK}/elf")
set(measured "${run_output}")
foreach(part rom iwram waiting)
  string(REGEX MATCH "${part}[a-z ]*: ([0-9]+) cycles" found "${measured}")
  if(NOT found)
    message(FATAL_ERROR "the ROM did not print its ${part} cycles:\n${measured}")
  endif()
  set(${part} ${CMAKE_MATCH_1})
endforeach()

file(READ "${WORK}/elf.txt" profile)
message("${profile}")
profile_cycles(in_rom "${profile}" "SpinInRom")
profile_cycles(in_iwram "${profile}" "SpinInIwram")
profile_cycles(halted "${profile}" "\\(halted[^\n]*")
expect_near("Thumb loop in ROM" ${in_rom} ${rom} 1)
expect_near("ARM loop in internal RAM" ${in_iwram} ${iwram} 1)
# The vertical-blank interrupt runs between the halts: a little of the wait is busy.
expect_near("halted in the vertical-blank wait" ${halted} ${waiting} 3)

# Shares of the whole run, adding up to 100 %.
string(REGEX MATCH "frames completed, ([0-9]+) cycles" found "${profile}")
set(total ${CMAKE_MATCH_1})
string(REGEX MATCH "\n +([0-9.]+) % +[0-9]+  SpinInRom\n" found "${profile}")
string(REPLACE "." "" rom_share_hundredths "${CMAKE_MATCH_1}")
math(EXPR expected_hundredths "${rom} * 10000 / ${total}")
expect_near("share of the Thumb loop (hundredths of a percent)" ${rom_share_hundredths} ${expected_hundredths} 1)
string(REGEX MATCHALL "\n +[0-9]+\\.[0-9][0-9] %" shares "${profile}")
set(sum 0)
foreach(share IN LISTS shares)
  string(REGEX REPLACE "[^0-9]" "" hundredths "${share}")
  math(EXPR sum "${sum} + ${hundredths}")
endforeach()
list(LENGTH shares lines)
math(EXPR off "${sum} - 10000")
if(off GREATER lines OR off LESS -${lines})
  message(FATAL_ERROR "the shares add up to ${sum} hundredths of a percent")
endif()

if(NOT EXISTS "${WORK}/elf.png")
  message(FATAL_ERROR "no plot written")
endif()
file(GLOB leftovers "${WORK}/*.part*")
if(leftovers)
  message(FATAL_ERROR "temporary files left behind: ${leftovers}")
endif()

# Sampling leaves the console alone: the cycles the ROM measures are those of a plain run.
run("${RUNNER}" "${ROM}.elf")
if(NOT run_output STREQUAL measured)
  message(FATAL_ERROR "the profiled run differs from a plain one:\n${measured}\n${run_output}")
endif()

# The same run gives the same profile.
run("${RUNNER}" "${ROM}.elf" --profile "${WORK}/again")
foreach(ext txt png)
  run("${CMAKE_COMMAND}" -E compare_files "${WORK}/elf.${ext}" "${WORK}/again.${ext}")
endforeach()

# Without symbols: addresses, and the loop in internal RAM is all ARM code there.
run("${RUNNER}" "${ROM}.gba" --profile "${WORK}/gba")
file(READ "${WORK}/gba.txt" profile)
if(NOT profile MATCHES "no symbols" OR profile MATCHES "SpinIn")
  message(FATAL_ERROR "a .gba profile is by address:\n${profile}")
endif()
string(REGEX MATCHALL "% +[0-9]+  0x03[0-9a-f]+ \\(ARM, internal RAM\\)" lines "${profile}")
set(sum 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "% +([0-9]+)" found "${line}")
  math(EXPR sum "${sum} + ${CMAKE_MATCH_1}")
endforeach()
expect_near("ARM code in internal RAM, by address" ${sum} ${iwram} 1)
if(NOT EXISTS "${WORK}/gba.png")
  message(FATAL_ERROR "no plot written for the .gba")
endif()

# A profile that cannot be written fails the run, and leaves nothing behind.
execute_process(COMMAND "${RUNNER}" "${ROM}.gba" --profile "${WORK}/no-such-directory/p"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 1 OR NOT err MATCHES "kiv-run: --profile: cannot write .*no-such-directory/p.txt")
  message(FATAL_ERROR "an unwritable profile: code ${code}, ${err}")
endif()
