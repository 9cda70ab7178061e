# kiv_add_rom(<name> SOURCES <files...> [TITLE <text>] [CODE <4 chars>] [MAKER <2 chars>]
#             [VERSION <n>] [LIBRARIES <libs...>] [PRINTF_FLOAT] [TRACE] [RELEASE | DEBUG])
#
# Builds <name>.elf from the sources linked with kiv, the background layer and the
# console runtime, and turns it into <name>.gba with a valid cartridge header.
#
# TRACE compiles the ROM's own C and C++ sources with the instrumentation the
# library has, so a failed check's call stack lists the game's functions too; with
# the release variant it does nothing.
# RELEASE links the release variant of libkiv (no checks, no call-stack trace),
# DEBUG the debug one; without either, KIV_RELEASE chooses (off: debug).
#
# The C library is the small one (newlib-nano): its printf family has no
# floating-point conversions unless PRINTF_FLOAT is given (or KIV_PRINTF_FLOAT is
# on), which links them in at about 14 KB more.

option(KIV_PRINTF_FLOAT "Link floating-point printf conversions into every ROM" OFF)
option(KIV_RELEASE "Link ROMs with the release variant of libkiv: no checks, no call-stack trace" OFF)

# What the library is compiled with to record the call stack; the same for the
# game's own code (kiv_add_rom's TRACE, or these flags in a hand-made build).
set(KIV_TRACE_FLAGS -finstrument-functions -mpoke-function-name CACHE INTERNAL "kiv call-stack instrumentation")

set(KIV_ROM_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "kiv ROM helper files")

function(_kiv_bytes_of out text width)
  string(LENGTH "${text}" len)
  if(len GREATER width)
    message(FATAL_ERROR "kiv_add_rom: '${text}' is longer than ${width} characters")
  endif()
  string(HEX "${text}" hex)
  set(bytes "")
  set(sum 0)
  foreach(i RANGE 1 ${width})
    math(EXPR idx "${i} - 1")
    if(idx LESS len)
      math(EXPR pos "${idx} * 2")
      string(SUBSTRING "${hex}" ${pos} 2 b)
      set(b "0x${b}")
    else()
      set(b "0x00")
    endif()
    math(EXPR sum "${sum} + ${b}")
    list(APPEND bytes "${b}")
  endforeach()
  list(JOIN bytes ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
  set(${out}_SUM ${sum} PARENT_SCOPE)
endfunction()

function(kiv_add_rom name)
  cmake_parse_arguments(ROM "PRINTF_FLOAT;TRACE;RELEASE;DEBUG" "TITLE;CODE;MAKER;VERSION" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ROM_TITLE)
    string(TOUPPER "${name}" ROM_TITLE)
    string(REGEX REPLACE "[^A-Z0-9]" "" ROM_TITLE "${ROM_TITLE}")
    string(SUBSTRING "${ROM_TITLE}" 0 12 ROM_TITLE)
  endif()
  if(NOT ROM_CODE)
    set(ROM_CODE "AKVE")
  endif()
  if(NOT ROM_MAKER)
    set(ROM_MAKER "00")
  endif()
  if(NOT ROM_VERSION)
    set(ROM_VERSION 0)
  endif()

  _kiv_bytes_of(KIV_ROM_TITLE_BYTES "${ROM_TITLE}" 12)
  _kiv_bytes_of(KIV_ROM_CODE_BYTES "${ROM_CODE}" 4)
  _kiv_bytes_of(KIV_ROM_MAKER_BYTES "${ROM_MAKER}" 2)
  math(EXPR KIV_ROM_COMPLEMENT
    "(0 - (${KIV_ROM_TITLE_BYTES_SUM} + ${KIV_ROM_CODE_BYTES_SUM} + ${KIV_ROM_MAKER_BYTES_SUM} + 0x96 + ${ROM_VERSION}) - 0x19) & 0xFF"
    OUTPUT_FORMAT HEXADECIMAL)
  set(KIV_ROM_VERSION ${ROM_VERSION})
  set(KIV_ROM_NAME ${name})
  set(header "${CMAKE_CURRENT_BINARY_DIR}/${name}_header.S")
  configure_file("${KIV_ROM_CMAKE_DIR}/rom_header.S.in" "${header}" @ONLY)
  set(${name}_ROM "${CMAKE_CURRENT_BINARY_DIR}/${name}.gba" PARENT_SCOPE)

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}")
  add_executable(${name} ${ROM_SOURCES} "${header}")
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" RUNTIME_OUTPUT_DIRECTORY "${out_dir}")
  # The console libraries in link order, each with a release twin in one variant.
  set(release ${KIV_RELEASE})
  if(ROM_RELEASE)
    set(release ON)
  elseif(ROM_DEBUG)
    set(release OFF)
  endif()
  set(kiv_libs "")
  foreach(lib IN LISTS KIV_EXPORTED_LIBRARIES)
    if(lib MATCHES "_release$")
      if(NOT release)
        continue()
      endif()
    elseif(release AND "${lib}_release" IN_LIST KIV_EXPORTED_LIBRARIES)
      continue()
    endif()
    list(APPEND kiv_libs kiv::${lib})
  endforeach()
  # The release variant keeps no call-stack trace: instrumenting the game would only
  # cost cycles there.
  if(ROM_TRACE AND NOT release)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${KIV_TRACE_FLAGS}>)
  endif()
  # The header's branch to _start pulls in the start-up code, and with it the
  # runtime object that holds the C library's system calls.
  target_link_libraries(${name} PRIVATE ${ROM_LIBRARIES} ${kiv_libs})
  target_link_options(${name} PRIVATE
    --specs=nano.specs
    -nostartfiles
    "-T${KIV_LINKER_SCRIPT}"
    "-Wl,-Map=${out_dir}/${name}.map")
  if(ROM_PRINTF_FLOAT OR KIV_PRINTF_FLOAT)
    target_link_options(${name} PRIVATE -u _printf_float)
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${KIV_LINKER_SCRIPT}")

  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> "${out_dir}/${name}.gba"
    COMMAND ${CMAKE_COMMAND} "-DROM=${out_dir}/${name}.gba" -P "${KIV_ROM_CMAKE_DIR}/check_rom_header.cmake"
    BYPRODUCTS "${out_dir}/${name}.gba"
    VERBATIM)
endfunction()
