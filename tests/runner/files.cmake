# The runner's files and limits: screenshots never destroy a file, ROMs that
# cannot be whole are refused, --end-at raises the frame limit, and a failed
# check keeps its exit code whatever was still scheduled.
# cmake -DRUNNER=... -DLOOP=<never-ending .gba> -DASSERT=<.gba ending in a failed check>
#       -DELF=<a whole .elf> -DWORK=<scratch dir> -P files.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# run(<exit code> <text the output must hold, or ""> <arguments...>)
function(run code text)
  execute_process(COMMAND "${RUNNER}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
    WORKING_DIRECTORY "${WORK}" TIMEOUT 120)
  if(NOT result STREQUAL "${code}")
    message(FATAL_ERROR "kiv-run ${ARGN}: exit ${result}, expected ${code}\n${out}${err}")
  endif()
  if(NOT text STREQUAL "")
    string(FIND "${out}${err}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "kiv-run ${ARGN}: expected \"${text}\" in:\n${out}${err}")
    endif()
  endif()
endfunction()

function(expect_contents file text)
  file(READ "${file}" actual)
  if(NOT actual STREQUAL "${text}")
    message(FATAL_ERROR "${file} was changed: ${actual}")
  endif()
endfunction()

# A copy of the ROM, so that a fault writing over it harms nothing else.
file(COPY_FILE "${LOOP}" "${WORK}/loop.gba")
file(SHA256 "${WORK}/loop.gba" rom_hash)

# --end-at past the default limit of 3600 raises it; with a lower --frames given too it is refused.
run(0 "" loop.gba --end-at 3700)
run(2 "--end-at 40 lies past --frames 20" loop.gba --frames 20 --end-at 40)

# A failed check exits with 134 even when a shot or peek was still to come.
run(134 "never done" "${ASSERT}" --frames 600 --shot 500:late.png --peek 500:0x02000000:4)

# Never over the ROM being run, by any name.
run(1 "not writing the screen over" loop.gba --end-at 2 --shot 2:loop.gba)
run(1 "not writing the screen over" loop.gba --end-at 2 --shot 2:./loop.gba)
file(CREATE_LINK "${WORK}/loop.gba" "${WORK}/rom-link.gba" SYMBOLIC)
run(1 "not writing the screen over" loop.gba --end-at 2 --shot 2:rom-link.gba)
file(SHA256 "${WORK}/loop.gba" after)
if(NOT after STREQUAL rom_hash)
  message(FATAL_ERROR "a screenshot changed the ROM")
endif()

# A symbolic link at the target is replaced, its target left alone.
file(WRITE "${WORK}/precious.png" "precious")
file(CREATE_LINK "${WORK}/precious.png" "${WORK}/shot-link.png" SYMBOLIC)
run(0 "" loop.gba --end-at 2 --shot 2:shot-link.png)
expect_contents("${WORK}/precious.png" "precious")
if(IS_SYMLINK "${WORK}/shot-link.png")
  message(FATAL_ERROR "the link is still there")
endif()

# A write that fails (here no file may grow past 0 bytes, which binds root as
# well) keeps the old file and says why; no temporary file is left.
file(WRITE "${WORK}/golden.png" "old golden")
execute_process(COMMAND bash -c "trap '' XFSZ; ulimit -f 0; exec \"$0\" loop.gba --end-at 2 --shot 2:golden.png" "${RUNNER}"
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result ERROR_VARIABLE err TIMEOUT 120)
if(NOT result EQUAL 1 OR NOT err MATCHES "cannot write golden.png: file too large")
  message(FATAL_ERROR "a failed write: exit ${result}\n${err}")
endif()
expect_contents("${WORK}/golden.png" "old golden")
file(GLOB scraps "${WORK}/.kiv-run-*")
if(scraps)
  message(FATAL_ERROR "left behind: ${scraps}")
endif()

# ROMs that cannot be whole.
file(COPY_FILE "${WORK}/loop.gba" "${WORK}/huge.gba")
execute_process(COMMAND truncate -s 40M "${WORK}/huge.gba")
run(2 "a cartridge holds at most 32 MB" huge.gba --end-at 1)
foreach(length 52 100)
  execute_process(COMMAND head -c ${length} "${ELF}" OUTPUT_FILE "${WORK}/cut${length}.elf")
  run(2 "cut short" cut${length}.elf --end-at 1)
endforeach()
execute_process(COMMAND mkfifo "${WORK}/fifo.gba")
run(2 "not a regular file" fifo.gba --end-at 1)
