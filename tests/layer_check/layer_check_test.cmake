# The listing and include checks of the layered libraries
# (cmake/OrvLayerCheck.cmake) on a copy of the tree with the build's own
# layer table: the copy as it stands passes; each planted include that reaches
# a library its own does not declare (one above it, one below it left out of
# the graph, through a sub-folder of a lower layer's folder, a relative path,
# angle brackets, a folder no library owns, or from a writer) fails and names
# its file, as does a library declaring one it never includes and a source
# file that no library lists; includes that stay within the declared
# libraries pass. A header declaring a class of a library its own does not
# declare ("class CFieldCtrl;" in a character header, the texture set in the
# pack header) fails. Then the copy is configured and built as a project (its
# include check target only): a planted upward include stops the build and a
# planted unlisted file stops the configuration the build runs again.
#
#   cmake -DORV_SOURCE_DIR=<tree> -DORV_BINARY_DIR=<build> [-DORV_GENERATOR=<generator>]
#         -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)

set(table ${ORV_BINARY_DIR}/layer_table.cmake)
set(script ${ORV_SOURCE_DIR}/cmake/OrvLayerCheck.cmake)
set(work ${ORV_BINARY_DIR}/layer_check_test)
if(NOT EXISTS ${table})
  message(FATAL_ERROR "no layer table at ${table}: configure the build first")
endif()
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${ORV_SOURCE_DIR}/src ${ORV_SOURCE_DIR}/tools ${ORV_SOURCE_DIR}/cmake
     ${ORV_SOURCE_DIR}/CMakeLists.txt DESTINATION ${work})

# Headers the planted includes reach, one in each folder.
foreach(folder src/front src/graphics src/graphics/kmd src/app src/effect/runtime src/stage src/data)
  file(WRITE ${work}/${folder}/layer_probe.h "#pragma once\n")
endforeach()

set(failures 0)
function(report name ok detail)
  if(ok)
    message(STATUS "ok   ${name}")
  else()
    message(STATUS "FAIL ${name}: ${detail}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

# check(<name> <PASS|FAIL> <planted file> <line> [<table> [<message>]]):
# plants the line in the file (appended to a copy of an existing one), runs
# the check with the table (the build's when empty), restores the file. A
# failure must name the planted file's include, or show <message>.
function(check name expect file line)
  set(use_table ${table})
  if(ARGC GREATER 4 AND NOT "${ARGV4}" STREQUAL "")
    set(use_table ${ARGV4})
  endif()
  set(want "${file}: #include")
  if(ARGC GREATER 5)
    set(want "${ARGV5}")
  endif()
  set(path ${work}/${file})
  set(had FALSE)
  if(EXISTS ${path})
    set(had TRUE)
    file(READ ${path} saved)
  endif()
  file(APPEND ${path} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DORV_SOURCE_DIR=${work} -DORV_LAYER_TABLE=${use_table} -P ${script}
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
    string(REPLACE "\n  " " " flat "${err}")
    string(FIND "${flat}" "${want}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      set(ok FALSE)
    endif()
  endif()
  report("${name}" ${ok} "expected ${expect}, exit ${rc}\n${err}")
  set(failures ${failures} PARENT_SCOPE)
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
check("a library including one below it that it does not declare" FAIL
      src/portrait/planted.cpp "#include \"data/layer_probe.h\"")
check("portrait including stage, which it does not declare" FAIL
      src/portrait/face_host.cpp "#include \"stage/layer_probe.h\"")
check("the effect runtime including the model layer, not declared" FAIL
      src/effect/runtime/planted.cpp "#include \"graphics/kmd/layer_probe.h\"")
check("the model layer including graphics, relative" PASS
      src/graphics/kmd/planted.cpp "#include \"../layer_probe.h\"")
check("the effect runtime including graphics" PASS
      src/effect/runtime/planted.cpp "#include \"graphics/layer_probe.h\"")
check("the front end including its own folder and sound" PASS
      src/front/planted.cpp "#include \"layer_probe.h\"\n#include \"../sound/game_sound.h\"")
check("system headers" PASS src/base/planted.cpp "#include <cstring>\n#include <SDL.h>")

# Declarations of classes without their headers: a character header naming
# a stage class fails, one naming a class of a library below passes, and a
# class the tree does not define is left alone.
check("a character header declaring the stage's field" FAIL src/chara/party.h "class CFieldCtrl;" ""
      "src/chara/party.h: declares class CFieldCtrl of src/stage, which library chara does not declare")
check("a character header declaring a camera" PASS src/chara/party.h "class CCamera;")
check("a header declaring a class nothing defines" PASS src/chara/party.h "class CNotInTheTree;")
# The pack and boot-group headers hold their objects by system's handles:
# naming the texture set or the camera motion itself fails there too.
check("the pack header declaring the texture set" FAIL src/system/ccatasset.h "class CTexture;" ""
      "src/system/ccatasset.h: declares class CTexture of src/graphics, which library system does not declare")
check("a boot-group header declaring a camera motion" FAIL src/data/boot_groups.h "class CKcm;" ""
      "src/data/boot_groups.h: declares class CKcm of src/graphics/kmd, which library data does not declare")

# A library declaring one it includes nothing of.
set(extra_table ${work}/layer_table_extra.cmake)
file(WRITE ${extra_table} "include(${table})\nlist(APPEND ORV_LC_USE_portrait movie)\n")
check("portrait declaring movie, which it never includes" FAIL
      src/base/layer_probe.h "" ${extra_table} "library portrait declares movie but includes none of its headers")

# Source files that no library lists: in a sub-folder of a library's folder,
# below the composition root, a header of the writers.
check("an unlisted file in a sub-folder of system" FAIL
      src/system/extra/probe.cpp "#include \"stage/layer_probe.h\"" ""
      "src/system/extra/probe.cpp: listed by no library or program")
check("an unlisted header below the composition root" FAIL
      src/app/extra/probe.h "#pragma once" "" "src/app/extra/probe.h: listed by no library or program")
check("an unlisted writer header" FAIL
      tools/planted_probe.h "#pragma once" "" "tools/planted_probe.h: listed by no library or program")
check("a file of the entry point's folder" PASS src/main/planted.cpp "#include \"app/layer_probe.h\"")
file(REMOVE_RECURSE ${work}/src/system/extra ${work}/src/app/extra)

# The copy as a project: configured, then only its include check built.
set(proj ${work}/build)
set(gen_args "")
if(ORV_GENERATOR)
  set(gen_args -G "${ORV_GENERATOR}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${work} -B ${proj} ${gen_args} -DORV_TESTS=OFF -DORV_BENCH=OFF
                        -DORV_LLD=OFF -DORV_PCH=OFF -DORV_SANITIZE=OFF
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  report("the copy configures" FALSE "exit ${rc}\n${err}")
else()
  report("the copy configures" TRUE "")
  # build(<name> <PASS|FAIL> <message>): builds the include check target.
  function(build name expect want)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${proj} --target orv_layer_check
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(ok TRUE)
    string(REPLACE "\n  " " " flat "${out}${err}")
    string(FIND "${flat}" "${want}" at)
    if(expect STREQUAL "PASS" AND NOT rc EQUAL 0)
      set(ok FALSE)
    elseif(expect STREQUAL "FAIL" AND (rc EQUAL 0 OR at EQUAL -1))
      set(ok FALSE)
    endif()
    report("${name}" ${ok} "expected ${expect}, exit ${rc}\n${out}${err}")
    set(failures ${failures} PARENT_SCOPE)
  endfunction()
  build("the copy's include check builds" PASS "")
  file(READ ${work}/src/sound/bgm.cpp saved)
  # A second apart, so that the planted line is newer than what the last
  # build wrote on a file system that keeps coarse times.
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  file(APPEND ${work}/src/sound/bgm.cpp "#include \"../front/layer_probe.h\"\n")
  build("an upward include in a sound file stops the build" FAIL "src/sound/bgm.cpp: #include")
  file(WRITE ${work}/src/sound/bgm.cpp "${saved}")
  build("the include mended builds again" PASS "")
  file(WRITE ${work}/src/system/extra/probe.cpp "#include \"stage/layer_probe.h\"\n")
  build("an unlisted file stops the configuration the build runs" FAIL
        "src/system/extra/probe.cpp: listed by no library or program")
  execute_process(COMMAND ${CMAKE_COMMAND} ${proj} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(FIND "${err}" "src/system/extra/probe.cpp: listed by no library" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    report("an unlisted file stops a configuration" FALSE "exit ${rc}\n${err}")
  else()
    report("an unlisted file stops a configuration" TRUE "")
  endif()
endif()

file(REMOVE_RECURSE ${work})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
