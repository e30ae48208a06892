# Layered libraries. Each library target is one or more source folders (only
# their own files, not subfolders); it links the libraries whose headers it
# includes, which it declares. Its headers are reached through an include
# tree of its own that holds only its folders and those of the libraries it
# links (symbolic links under build/include/<name>), so an include of a top
# folder it does not reach fails to build; the include check
# (cmake/OrvLayerCheck.cmake) holds each library to the ones it declares.

set(ORV_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# orv_include_tree(<name> <own folders> <libraries linked>): the include tree
# of library <name>, build/include/<name>, with a symbolic link for each top
# folder it may see: its own and those of the libraries it links. Remembers
# the list for the libraries above it.
function(orv_include_tree name own deps)
  set(visible ${own})
  foreach(dep ${deps})
    get_property(dv GLOBAL PROPERTY ORV_VISIBLE_${dep})
    list(APPEND visible ${dv})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY ORV_VISIBLE_${name} ${visible})
  set(inc ${ORV_INCLUDE_ROOT}/${name})
  file(MAKE_DIRECTORY ${inc})
  foreach(v ${visible})
    if(v STREQUAL "tools")
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tools ${inc}/tools SYMBOLIC)
    else()
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${v} ${inc}/${v} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# orv_layer_record(<name> <owned> <libraries> [REACH]): one library of the
# include check's table (cmake/OrvLayerCheck.cmake). <owned> are its folders
# (their own files) or single files, relative to the source tree. By default
# it sees its own folders and those of the <libraries> it declares, and must
# include a header of each of them: its declared libraries are the ones it
# includes. With REACH (the data builder's writers) it sees "tools" and every
# folder its libraries reach, down the whole graph.
function(orv_layer_record name owned deps)
  cmake_parse_arguments(ARG "REACH" "" "" ${ARGN})
  set(folders "")
  foreach(o ${owned})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${o})
      list(APPEND folders ${o})
    endif()
  endforeach()
  set(reach ${folders})
  set(seen ${folders})
  foreach(dep ${deps})
    get_property(dep_reach GLOBAL PROPERTY ORV_LC_REACH_${dep})
    get_property(dep_own GLOBAL PROPERTY ORV_LC_OWN_${dep})
    list(APPEND reach ${dep_reach})
    list(APPEND seen ${dep_own})
  endforeach()
  set(used ${deps})
  if(ARG_REACH)
    set(seen tools ${reach})
    set(used "")
  endif()
  list(REMOVE_DUPLICATES reach)
  list(REMOVE_DUPLICATES seen)
  set_property(GLOBAL PROPERTY ORV_LC_REACH_${name} ${reach})
  set_property(GLOBAL PROPERTY ORV_LC_SEE_${name} ${seen})
  set_property(GLOBAL PROPERTY ORV_LC_USE_${name} ${used})
  set_property(GLOBAL PROPERTY ORV_LC_OWN_${name} ${owned})
  set_property(GLOBAL APPEND PROPERTY ORV_LC_UNITS ${name})
endfunction()

# orv_listed(<paths...>): folders (their own files) or single files of the
# source tree that a program builds outside the layer table (src/main,
# tools/main), so that the listing check counts them as listed.
function(orv_listed)
  set_property(GLOBAL APPEND PROPERTY ORV_LC_LISTED ${ARGN})
endfunction()

# orv_layer_check(): writes the table of every recorded library
# (build/layer_table.cmake), stops the configuration when a source file under
# src/ or tools/ is listed by no library and no program (the configuration
# runs again whenever a file appears there), and runs the include check before
# any of the libraries builds, again whenever one of their files changes. A
# library that includes a folder it does not see, or declares a library it
# does not include, fails the build.
function(orv_layer_check)
  get_property(units GLOBAL PROPERTY ORV_LC_UNITS)
  get_property(listed GLOBAL PROPERTY ORV_LC_LISTED)
  set(folders "")
  set(table "")
  set(inputs "")
  foreach(u ${units})
    get_property(own GLOBAL PROPERTY ORV_LC_OWN_${u})
    get_property(see GLOBAL PROPERTY ORV_LC_SEE_${u})
    get_property(use GLOBAL PROPERTY ORV_LC_USE_${u})
    string(APPEND table "set(ORV_LC_OWN_${u} \"${own}\")\nset(ORV_LC_SEE_${u} \"${see}\")\n"
           "set(ORV_LC_USE_${u} \"${use}\")\n")
    foreach(o ${own})
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${o})
        list(APPEND folders ${o})
        file(GLOB f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${o}/*.h ${CMAKE_SOURCE_DIR}/${o}/*.hpp
             ${CMAKE_SOURCE_DIR}/${o}/*.inc ${CMAKE_SOURCE_DIR}/${o}/*.cpp)
        list(APPEND inputs ${f})
      elseif(EXISTS ${CMAKE_SOURCE_DIR}/${o})
        list(APPEND inputs ${CMAKE_SOURCE_DIR}/${o})
      endif()
    endforeach()
  endforeach()
  list(APPEND folders tools)
  list(REMOVE_DUPLICATES folders)
  string(PREPEND table "set(ORV_LC_UNITS \"${units}\")\nset(ORV_LC_FOLDERS \"${folders}\")\n"
         "set(ORV_LC_LISTED \"${listed}\")\n")
  set(file ${CMAKE_BINARY_DIR}/layer_table.cmake)
  # Rewritten only when the table changes, so a new configuration does not
  # run the check again by itself.
  file(CONFIGURE OUTPUT ${file} CONTENT "${table}")
  set_property(GLOBAL PROPERTY ORV_LAYER_TABLE ${file})
  set(script ${CMAKE_SOURCE_DIR}/cmake/OrvLayerCheck.cmake)
  # A file added anywhere below src/ or tools/ configures again, and the
  # listing check sees it.
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.hpp ${CMAKE_SOURCE_DIR}/src/*.inc
       ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/tools/*.hpp ${CMAKE_SOURCE_DIR}/tools/*.inc)
  execute_process(COMMAND ${CMAKE_COMMAND} -DORV_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DORV_LAYER_TABLE=${file}
                          -DORV_LAYER_CHECK=LISTED -P ${script}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DORV_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DORV_LAYER_TABLE=${file}
            -DORV_LAYER_STAMP=${stamp} -P ${script}
    DEPENDS ${script} ${file} ${inputs}
    COMMENT "Checking the includes of every library against the layer table"
    VERBATIM)
  add_custom_target(orv_layer_check DEPENDS ${stamp})
  foreach(u ${units})
    if(TARGET orv_${u})
      add_dependencies(orv_${u} orv_layer_check)
    endif()
  endforeach()
endfunction()

# orv_layer(<name> FOLDERS <src folders...> [DEPS <libraries...>])
# FOLDERS are paths under the source tree (src/system, src/graphics/kmd).
# DEPS are the libraries whose headers its files include, no more and no
# fewer (the include check holds it to that); it links them. Each top folder
# under src/ of its own and its libraries' folders is linked into its include
# tree as "<folder>/..." (the tree holds the trees of the libraries it links
# too: what a header of theirs includes must be found).
function(orv_layer name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  set(tgt orv_${name})
  set(srcs "")
  set(visible "")
  foreach(dir ${ARG_FOLDERS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${s})
    if(dir MATCHES "^src/([^/]+)")
      list(APPEND visible ${CMAKE_MATCH_1})
    endif()
  endforeach()
  orv_include_tree(${name} "${visible}" "${ARG_DEPS}")
  orv_layer_record(${name} "${ARG_FOLDERS}" "${ARG_DEPS}")
  set(inc ${ORV_INCLUDE_ROOT}/${name})

  if(srcs)
    orv_batch_sources(srcs ${tgt} ${ORV_LIB_BATCH_SIZE} ${srcs})
    add_library(${tgt} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${tgt} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${tgt} ${scope} ${inc})
  foreach(dep ${ARG_DEPS})
    target_link_libraries(${tgt} ${scope} orv_${dep})
  endforeach()
endfunction()

# Links a library target whether it has sources yet or not.
function(orv_link tgt)
  get_target_property(kind ${tgt} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${tgt} INTERFACE ${ARGN})
  else()
    target_link_libraries(${tgt} PUBLIC ${ARGN})
  endif()
endfunction()

# In the sanitizer builds, test and writer code leaves out the undefined
# behaviour checks, which cost a third of its compile time; each of its memory
# accesses is still checked, and the code under test keeps both. Test
# code is also compiled without optimisation: the code under test keeps its
# level, and the long test bodies compile about three times faster. The data
# builder's writers (KEEP_LEVEL) keep the build's level: they draw, encode and
# synthesise every picture, movie and sound of the demo data set, which the
# booted-game tests, the roads and the end-to-end tests write over and over,
# and unoptimised those loops take twice as long, far more time than their
# compile saves. In the ThreadSanitizer build the writers are not
# instrumented either: they start no thread and take no lock, so the checks
# have nothing of theirs to find, and they made writing the demo data set
# five times slower (46 s against 9 s in the other sanitizer build). The
# game's code they call keeps its checks.
function(orv_plain_in_sanitizer_builds tgt)
  cmake_parse_arguments(ARG "KEEP_LEVEL" "" "" ${ARGN})
  if((ORV_SANITIZE OR ORV_TSAN) AND NOT ARG_KEEP_LEVEL)
    target_compile_options(${tgt} PRIVATE -O0)
  endif()
  if(ORV_TSAN AND ARG_KEEP_LEVEL)
    target_compile_options(${tgt} PRIVATE -fno-sanitize=thread)
  endif()
  if(ORV_SANITIZE)
    target_compile_options(${tgt} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# Precompiled standard headers. The data builder's writers and the test
# programs use much of the standard library in every file, and each test
# batch parses GoogleTest's header too: with ORV_PCH (GCC) those headers are
# parsed once per group of files compiled alike (the writers; the tests, with
# GoogleTest) into a precompiled header that every writer library or test
# program of the group reuses. Measured side by side on two cores, a fresh
# sanitizer build takes about a tenth less processor time with it (the
# writers' files compile in about an eighth less time, the test batches in
# about a sixth less). The game's own libraries do not take it: their files
# include few standard headers, and loading the precompiled one costs what
# it saves.
# A group's host is a small library of its own, linked like the others so
# that it sees the same definitions (SDL's among them). Each file still
# includes every header it uses: one missing shows in a build with
# ORV_PCH=OFF.
set(ORV_PCH_HEADERS <algorithm> <array> <atomic> <bit> <cctype> <cerrno> <climits> <cmath>
    <compare> <concepts> <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <ctime> <cwchar> <deque> <exception> <initializer_list> <limits> <list> <map> <memory>
    <mutex> <new> <numbers> <ostream> <stdexcept> <string> <string_view> <system_error> <tuple>
    <type_traits> <utility> <vector>)

# orv_pch_host(<group> [TESTS] [KEEP_LEVEL]): the host orv_pch_<group> of
# that group's precompiled header.
function(orv_pch_host group)
  cmake_parse_arguments(ARG "TESTS;KEEP_LEVEL" "" "" ${ARGN})
  if(NOT ORV_PCH)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/pch/pch_${group}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// The host of the precompiled headers of one group of files.\n")
  add_library(orv_pch_${group} STATIC ${src})
  target_link_libraries(orv_pch_${group} PRIVATE orv_platform)
  set(headers ${ORV_PCH_HEADERS})
  if(ARG_TESTS)
    target_link_libraries(orv_pch_${group} PRIVATE GTest::gtest)
    orv_plain_in_sanitizer_builds(orv_pch_${group})
    list(APPEND headers <gtest/gtest.h>)
  elseif(ARG_KEEP_LEVEL)
    orv_plain_in_sanitizer_builds(orv_pch_${group} KEEP_LEVEL)
  endif()
  target_precompile_headers(orv_pch_${group} PRIVATE ${headers})
endfunction()

# orv_use_pch(<target> <group>): the target's files take the group's
# precompiled header.
function(orv_use_pch tgt group)
  if(ORV_PCH)
    target_precompile_headers(${tgt} REUSE_FROM orv_pch_${group})
  endif()
endfunction()

# orv_batch_sources(<out var> <name> <size> <sources...>): with ORV_BATCH, the
# sources compiled as a few batch files, each including up to <size> of them
# (ORV_BATCH_SIZE for the tests, ORV_LIB_BATCH_SIZE for the libraries and the
# writers). A file spends most of its compile time on the headers it shares
# with its neighbours (parsing them, then emitting the same inline code
# again); a batch does that once. Sixteen test files a batch took about a
# sixth less processor time than two batches of eight (a sanitizer build's
# test files, measured on one core). A batch holds files of one folder only,
# in their order there, so that its files share most of their headers. In a
# static library a batch is one object: a program needing one of its files
# links all of them (each library links every library its files use, so
# nothing is left unresolved). A test that links a stand-in for some of a
# library's files needs the files it does use kept apart from those: the
# effect layer's tests replace the runtime's entry points, the layer's own
# folder is batched apart from the runtime's, and the effect writers (one of
# which they use, the others reaching into the runtime) stay file by file
# (tools/CMakeLists.txt). The batch files live in the build tree and include
# the sources by their path relative to it, so two checkouts of one commit
# (each with its build folder in the same place) write identical batch files
# and share the compiler cache.
function(orv_batch_sources out name size)
  if(NOT ORV_BATCH OR size LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/batch)
  set(result "")
  set(n 0)
  set(members "")
  set(folder "")
  # One empty entry past the end closes the last batch.
  foreach(src ${ARGN} "")
    get_filename_component(src_dir "${src}" DIRECTORY)
    list(LENGTH members count)
    if(members AND (src STREQUAL "" OR NOT src_dir STREQUAL folder OR count EQUAL size))
      set(batch "")
      foreach(m ${members})
        file(RELATIVE_PATH rel ${dir} ${m})
        string(APPEND batch "#include \"${rel}\"\n")
      endforeach()
      set(file ${dir}/${name}_${n}.cpp)
      # Rewritten only when its list changes, so a new configuration does
      # not rebuild it.
      file(CONFIGURE OUTPUT ${file} CONTENT "${batch}" @ONLY)
      # The included files are sources, not headers: a type of one file's
      # anonymous namespace used by its own tests is no fault there.
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS
        "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
      list(APPEND result ${file})
      math(EXPR n "${n} + 1")
      set(members "")
    endif()
    list(APPEND members ${src})
    set(folder "${src_dir}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orv_test(<name> <libraries...> [FOLDERS <folder>...]): the GoogleTest
# binary test_<name> of the files in tests/<folder> (one or more folders,
# each path under tests/; tests/<name> when none is given), linked against
# the named libraries only (registered with CTest as the test <name>, run in
# shuffled order so that no test leans on another's leftovers). The
# ThreadSanitizer build makes only the names in ORV_TSAN_TESTS.
function(orv_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS")
  set(folders ${arg_FOLDERS})
  if(NOT folders)
    set(folders ${name})
  endif()
  string(REPLACE "/" "_" tname "${name}")
  if(ORV_TSAN AND NOT tname IN_LIST ORV_TSAN_TESTS)
    return()
  endif()
  set(srcs "")
  foreach(folder ${folders})
    file(GLOB part CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    list(APPEND srcs ${part})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  orv_batch_sources(srcs test_${tname} ${ORV_BATCH_SIZE} ${srcs})
  add_executable(test_${tname} ${srcs})
  set_target_properties(test_${tname} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  foreach(lib ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(test_${tname} PRIVATE orv_${lib})
  endforeach()
  target_link_libraries(test_${tname} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(test_${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  orv_plain_in_sanitizer_builds(test_${tname})
  orv_use_pch(test_${tname} tests)
  add_test(NAME ${tname} COMMAND test_${tname} --gtest_brief=1 --gtest_shuffle
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${tname} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "ORV_SOURCE_DIR=${CMAKE_SOURCE_DIR};ORV_BINARY_DIR=${CMAKE_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY ORV_TEST_FOLDERS ${folders})
endfunction()

# Every tests/ folder with sources must be declared with orv_test.
function(orv_check_test_folders)
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
  get_property(declared GLOBAL PROPERTY ORV_TEST_FOLDERS)
  foreach(f ${all_tests})
    get_filename_component(d ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${d})
    if(NOT rel IN_LIST declared AND NOT ORV_TSAN)
      message(FATAL_ERROR "tests/${rel} is not declared with orv_test in tests/CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# One benchmark program per bench/*.cpp file.
function(orv_add_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(b ${benches})
    get_filename_component(n ${b} NAME_WE)
    add_executable(bench_${n} ${b})
    target_link_libraries(bench_${n} PRIVATE orv_game orv_tools_demo benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
