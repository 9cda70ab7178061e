# kiv_add_assets in small host projects: a picture named like a system header
# does not shadow it, and clashing names, options the function owns and names
# of the library's headers stop configuration with a message naming the
# pictures. cmake -DKIV_GFX=<kiv-gfx> -DASSETS=<KivAssets.cmake> -DPICTURE=<a PNG> -DWORK=<dir> -P add_assets.cmake
file(REMOVE_RECURSE "${WORK}")

# project(<case> <expected exit of configure+build> <text expected> <CMake lines...>)
function(try_project case expected text)
  set(dir "${WORK}/${case}")
  file(MAKE_DIRECTORY "${dir}/a" "${dir}/b")
  foreach(name math.png .gem.png level.png Level.png kiv.png a/level.png b/level.png)
    file(COPY_FILE "${PICTURE}" "${dir}/${name}")
  endforeach()
  file(WRITE "${dir}/main.c" [=[
#include <math.h>
#ifndef FP_NAN
#error "<math.h> found the picture's header"
#endif
#include "math.h"
#include "_gem.h"
int main(void) {
    /* The system's sqrt and the picture's arrays, side by side. */
    return (sqrt(16.0) == 4.0 && MATH_TILE_COUNT > 0 && _GEM_TILE_COUNT > 0 && mathTiles[0] == mathTiles[0]) ? 0 : 1;
}
]=])
  string(JOIN "\n" body ${ARGN})
  file(WRITE "${dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.20)\nproject(assets_${case} LANGUAGES C)\n"
    "include(\"${ASSETS}\")\nadd_executable(app main.c)\ntarget_link_libraries(app m)\n${body}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}" -B "${dir}/build" "-DKIV_GFX=${KIV_GFX}" RESULT_VARIABLE result
    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(result EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}/build" RESULT_VARIABLE result
      OUTPUT_VARIABLE build_out ERROR_VARIABLE build_err TIMEOUT 120)
    string(APPEND out "${build_out}")
    string(APPEND err "${build_err}")
    if(result EQUAL 0)
      execute_process(COMMAND "${dir}/build/app" RESULT_VARIABLE result)
    endif()
  endif()
  if((expected EQUAL 0 AND NOT result EQUAL 0) OR (NOT expected EQUAL 0 AND result EQUAL 0))
    message(FATAL_ERROR "${case}: result ${result}, expected ${expected}\n${out}${err}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
  if(NOT text STREQUAL "" AND NOT flat MATCHES "${text}")
    message(FATAL_ERROR "${case}: expected \"${text}\" in:\n${out}${err}")
  endif()
endfunction()

try_project(no-shadow 0 "" "kiv_add_assets(app math.png)" "kiv_add_assets(app .gem.png)")
try_project(case-clash 1 "/level.png and .*/Level.png both make 'Level' for target app"
  "kiv_add_assets(app level.png)" "kiv_add_assets(app Level.png)")
try_project(directory-clash 1 "/a/level.png and .*/b/level.png both make 'level' for target app"
  "kiv_add_assets(app a/level.png)" "kiv_add_assets(app b/level.png)")
try_project(name-in-options 1 "give the name as NAME, not in OPTIONS" "kiv_add_assets(app level.png OPTIONS --name x)")
try_project(binary-format 1 "-f is not an option here" "kiv_add_assets(app level.png OPTIONS -f bin)")
try_project(library-header 1 "the name 'kiv' would make kiv.h" "kiv_add_assets(app kiv.png)")
