# The include check of the layered libraries (cmake/OrvLayerCheck.cmake) on a
# copy of src/ and tools/ with the build's own layer table: the copy as it
# stands passes; each planted include that reaches up (through a sub-folder
# of a lower layer's folder, a relative path, angle brackets, a folder no
# library owns, or from a writer) fails and names its file; includes that
# stay down pass.
#
#   cmake -DORV_SOURCE_DIR=<tree> -DORV_BINARY_DIR=<build> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)

set(table ${ORV_BINARY_DIR}/layer_table.cmake)
set(script ${ORV_SOURCE_DIR}/cmake/OrvLayerCheck.cmake)
set(work ${ORV_BINARY_DIR}/layer_check_test)
if(NOT EXISTS ${table})
  message(FATAL_ERROR "no layer table at ${table}: configure the build first")
endif()
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${ORV_SOURCE_DIR}/src ${ORV_SOURCE_DIR}/tools DESTINATION ${work})

# Headers the planted includes reach, one in each folder.
foreach(folder src/front src/graphics src/graphics/kmd src/app src/effect/runtime)
  file(WRITE ${work}/${folder}/layer_probe.h "#pragma once\n")
endforeach()

set(failures 0)
# check(<name> <PASS|FAIL> <planted file> <line>): plants the line in the
# file (appended to a copy of an existing one), runs the check, restores it.
function(check name expect file line)
  set(path ${work}/${file})
  set(had FALSE)
  if(EXISTS ${path})
    set(had TRUE)
    file(READ ${path} saved)
  endif()
  file(APPEND ${path} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DORV_SOURCE_DIR=${work} -DORV_LAYER_TABLE=${table} -P ${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(had)
    file(WRITE ${path} "${saved}")
  else()
    file(REMOVE ${path})
  endif()
  set(ok TRUE)
  if(expect STREQUAL "PASS" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "FAIL")
    string(FIND "${err}" "${file}: #include" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      set(ok FALSE)
    endif()
  endif()
  if(ok)
    message(STATUS "ok   ${name}")
  else()
    message(STATUS "FAIL ${name}: expected ${expect}, exit ${rc}\n${err}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

check("the copy as it stands" PASS src/base/layer_probe.h "#pragma once")
check("graphics including the model layer above it" FAIL
      src/graphics/planted.cpp "#include \"graphics/kmd/layer_probe.h\"")
check("graphics including the model layer, relative" FAIL
      src/graphics/planted.cpp "#include \"kmd/layer_probe.h\"")
check("a graphics header including the model layer" FAIL
      src/graphics/planted.h "#include \"graphics/kmd/layer_probe.h\"")
check("sound including the front end, relative" FAIL
      src/sound/planted.cpp "#include \"../front/layer_probe.h\"")
check("sound reaching the front end through its own folder" FAIL
      src/sound/planted.cpp "#include \"sound/../front/layer_probe.h\"")
check("base including graphics in angle brackets" FAIL
      src/base/planted.cpp "#include <graphics/layer_probe.h>")
check("data including the composition root" FAIL
      src/data/planted.cpp "#include \"../app/layer_probe.h\"")
check("a platform sub-folder including the front end" FAIL
      src/platform/sdl/planted.cpp "#include \"../../front/layer_probe.h\"")
check("a writer including a layer above its library" FAIL
      tools/image_writer.cpp "#include \"../src/front/layer_probe.h\"")
check("the model layer including graphics, relative" PASS
      src/graphics/kmd/planted.cpp "#include \"../layer_probe.h\"")
check("the effect runtime including the model layer" PASS
      src/effect/runtime/planted.cpp "#include \"graphics/kmd/layer_probe.h\"")
check("the front end including its own folder and sound" PASS
      src/front/planted.cpp "#include \"layer_probe.h\"\n#include \"../sound/game_sound.h\"")
check("system headers" PASS src/base/planted.cpp "#include <cstring>\n#include <SDL.h>")

file(REMOVE_RECURSE ${work})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
