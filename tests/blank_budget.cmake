# Runs a game ROM and checks, frame by frame, that its vertical-blank work was done
# in time. The ROM keeps a record { u32 served; u32 line; } under the symbol given:
# how many vertical blanks its loop has served, and VCOUNT when the last one's writes
# to the hardware were done. The runner reads it at the start of every vertical blank
# from FIRST to LAST: each read must find exactly one more blank served, done on a
# line of the blank (160 to 227) no later than LAST_LINE. Reads before the loop's
# first blank (nothing served yet) are skipped, at most the first ten.
#
# cmake -DRUNNER=... -DROM=... -DELF=... -DNM=... -DSYMBOL=... -DFIRST=n -DLAST=n
#       -DLAST_LINE=n [-DARGS=a;b] -P blank_budget.cmake
foreach(var RUNNER ROM ELF NM SYMBOL FIRST LAST LAST_LINE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "blank_budget.cmake: ${var} not given")
  endif()
endforeach()

execute_process(COMMAND "${NM}" "${ELF}" OUTPUT_VARIABLE symbols RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT symbols MATCHES "(^|\n)([0-9a-fA-F]+) [BbDd] ${SYMBOL}\n")
  message(FATAL_ERROR "no data symbol ${SYMBOL} in ${ELF}")
endif()
set(address "0x${CMAKE_MATCH_2}")

set(peeks "")
foreach(frame RANGE ${FIRST} ${LAST})
  list(APPEND peeks --peek "${frame}:${address}:8")
endforeach()
execute_process(COMMAND "${RUNNER}" "${ROM}" ${ARGS} ${peeks}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the run failed (${code}):\n${out}${err}")
endif()

# One line per read: "peek 0xADDRESS: s0 s1 s2 s3 l0 l1 l2 l3", little-endian words.
string(REGEX MATCHALL "peek 0x[0-9a-fA-F]+:( [0-9a-fA-F][0-9a-fA-F])+" reads "${out}")
list(LENGTH reads count)
math(EXPR expected "${LAST} - ${FIRST} + 1")
if(NOT count EQUAL expected)
  message(FATAL_ERROR "expected ${expected} reads of ${SYMBOL}, got ${count}:\n${out}")
endif()

set(frame ${FIRST})
set(previous "")
set(skipped 0)
set(worst 0)
set(faults "")
foreach(read IN LISTS reads)
  string(REGEX REPLACE "^peek 0x[0-9a-fA-F]+:" "" read "${read}")
  string(REGEX MATCHALL "[0-9a-fA-F][0-9a-fA-F]" bytes "${read}")
  list(SUBLIST bytes 0 4 served)
  list(REVERSE served)
  string(JOIN "" served ${served})
  math(EXPR served "0x${served}")
  list(SUBLIST bytes 4 4 line)
  list(REVERSE line)
  string(JOIN "" line ${line})
  math(EXPR line "0x${line}")
  if(served EQUAL 0 AND previous STREQUAL "" AND skipped LESS 10)
    math(EXPR skipped "${skipped} + 1")
    math(EXPR frame "${frame} + 1")
    continue()
  endif()
  if(NOT previous STREQUAL "")
    math(EXPR step "${served} - ${previous}")
    if(NOT step EQUAL 1)
      string(APPEND faults "frame ${frame}: ${step} vertical blanks served since the last frame, not 1\n")
    endif()
  endif()
  if(line LESS 160 OR line GREATER LAST_LINE)
    string(APPEND faults "frame ${frame}: the vertical blank's writes were done on line ${line}\n")
  endif()
  if(line GREATER worst)
    set(worst ${line})
  endif()
  set(previous ${served})
  math(EXPR frame "${frame} + 1")
endforeach()
math(EXPR first "${FIRST} + ${skipped}")
message("frames ${first} to ${LAST}: vertical blank writes done by line ${worst} at the latest (allowed: ${LAST_LINE})")
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
