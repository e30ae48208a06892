# The listing and include checks of the layered libraries, run as a script:
#
#   cmake -DORV_SOURCE_DIR=<tree> -DORV_LAYER_TABLE=<table> [-DORV_LAYER_STAMP=<file>]
#         [-DORV_LAYER_CHECK=LISTED] -P cmake/OrvLayerCheck.cmake
#
# The listing check (both runs; alone with ORV_LAYER_CHECK=LISTED, as the
# configuration runs it): every .cpp, .h, .hpp and .inc file anywhere under
# src/ and tools/ belongs to a library of the table (in one of its folders,
# not a sub-folder of it, or one of its single files) or to a program
# (ORV_LC_LISTED). A file nothing lists would be neither compiled nor
# checked.
#
# The include trees (OrvTargets.cmake) stop an include written "folder/..."
# that names a top folder a library does not see, but not one that the tree
# reaches anyway: a relative include ("../front/x.h") is found beside the
# including file, and a top folder holds its sub-folders ("graphics/kmd/..."
# is under "graphics" though the kmd library is a layer above graphics).
# This check resolves every include of every file of every library in the
# table as the compiler would (beside the file first for quoted includes,
# then below src/, then below the tree), takes the folder that owns the file
# it reaches (the deepest folder of the table holding it) and fails when the
# including library does not see that folder: a library of src/ sees its own
# folders and those of the libraries it declares, nothing further down or up
# (a writers' library sees every folder its libraries reach). A file of the
# tree that no library owns (src/main, tests) is seen by none of them.
# Includes that reach nothing in the tree (system and generated headers) are
# left to the compiler. A library must also include a header of each library it
# declares (ORV_LC_USE_<unit>): its declared libraries are its includes.
#
# The table (written by orv_layer_check, cmake/OrvTargets.cmake) sets:
#   ORV_LC_UNITS        the libraries
#   ORV_LC_FOLDERS      every folder a library owns (relative to the tree)
#   ORV_LC_OWN_<unit>   its folders (their own files) or single files
#   ORV_LC_SEE_<unit>   the folders whose files it may include
#   ORV_LC_USE_<unit>   the libraries it must include (those it declares)
#   ORV_LC_LISTED       folders and files the programs build themselves
# With ORV_LAYER_STAMP the stamp file is written when the check passes.

cmake_minimum_required(VERSION 3.25)

if(NOT ORV_SOURCE_DIR OR NOT ORV_LAYER_TABLE)
  message(FATAL_ERROR "OrvLayerCheck.cmake needs ORV_SOURCE_DIR and ORV_LAYER_TABLE")
endif()
include(${ORV_LAYER_TABLE})
cmake_path(SET root NORMALIZE "${ORV_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" root "${root}")

# owner: the deepest folder of the table holding file path `rel`, or "".
function(orv_lc_owner rel out)
  set(best "")
  set(best_len 0)
  foreach(folder ${ORV_LC_FOLDERS})
    string(LENGTH "${folder}" len)
    string(FIND "${rel}" "${folder}/" at)
    if(at EQUAL 0 AND len GREATER best_len)
      set(best "${folder}")
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The listing check.
set(owned_folders "")
set(owned_files ${ORV_LC_LISTED})
foreach(unit ${ORV_LC_UNITS})
  foreach(own ${ORV_LC_OWN_${unit}})
    if(IS_DIRECTORY "${root}/${own}")
      list(APPEND owned_folders "${own}")
    else()
      list(APPEND owned_files "${own}")
    endif()
  endforeach()
endforeach()
foreach(l ${ORV_LC_LISTED})
  if(IS_DIRECTORY "${root}/${l}")
    list(APPEND owned_folders "${l}")
  endif()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${root}"
     "${root}/src/*.cpp" "${root}/src/*.h" "${root}/src/*.hpp" "${root}/src/*.inc"
     "${root}/tools/*.cpp" "${root}/tools/*.h" "${root}/tools/*.hpp" "${root}/tools/*.inc")
list(SORT sources)
set(unlisted "")
foreach(rel ${sources})
  get_filename_component(rel_dir "${rel}" DIRECTORY)
  if(NOT rel_dir IN_LIST owned_folders AND NOT rel IN_LIST owned_files)
    list(APPEND unlisted "${rel}")
  endif()
endforeach()
if(unlisted)
  list(LENGTH unlisted n)
  list(JOIN unlisted ": listed by no library or program\n  " text)
  message(FATAL_ERROR "Listing check: ${n} source file(s) that nothing compiles or checks "
                      "(add the folder or file to a library in CMakeLists.txt or tools/CMakeLists.txt, "
                      "or remove it):\n  ${text}: listed by no library or program")
endif()
if(ORV_LAYER_CHECK STREQUAL "LISTED")
  return()
endif()

# The include check.
set(faults "")
foreach(unit ${ORV_LC_UNITS})
  set(used "")
  set(files "")
  foreach(own ${ORV_LC_OWN_${unit}})
    if(IS_DIRECTORY "${root}/${own}")
      file(GLOB found LIST_DIRECTORIES false
           "${root}/${own}/*.h" "${root}/${own}/*.hpp" "${root}/${own}/*.inc" "${root}/${own}/*.cpp")
      list(APPEND files ${found})
    elseif(EXISTS "${root}/${own}")
      list(APPEND files "${root}/${own}")
    endif()
  endforeach()
  foreach(file ${files})
    get_filename_component(dir "${file}" DIRECTORY)
    file(RELATIVE_PATH file_rel "${root}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^\">]+[\">]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*([<\"])([^\">]+)[\">]")
        continue()
      endif()
      set(quoted "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(quoted STREQUAL "<")
        set(written "<${name}>")
      else()
        set(written "\"${name}\"")
      endif()
      set(candidates "")
      if(quoted STREQUAL "\"")
        list(APPEND candidates "${dir}/${name}")
      endif()
      list(APPEND candidates "${root}/src/${name}" "${root}/${name}")
      set(reached "")
      foreach(c ${candidates})
        cmake_path(SET c NORMALIZE "${c}")
        if(EXISTS "${c}" AND NOT IS_DIRECTORY "${c}")
          set(reached "${c}")
          break()
        endif()
      endforeach()
      if(reached STREQUAL "")
        continue()
      endif()
      string(FIND "${reached}" "${root}/" at)
      if(NOT at EQUAL 0)
        continue()  # outside the tree
      endif()
      file(RELATIVE_PATH rel "${root}" "${reached}")
      orv_lc_owner("${rel}" owner)
      if(owner STREQUAL "")
        list(APPEND faults "${file_rel}: #include ${written}: ${rel} belongs to no library ${unit} declares")
      elseif(NOT owner IN_LIST ORV_LC_SEE_${unit})
        list(APPEND faults "${file_rel}: #include ${written}: ${rel} is in ${owner}, which library ${unit} does not declare")
      else()
        list(APPEND used "${owner}")
      endif()
    endforeach()
  endforeach()
  foreach(dep ${ORV_LC_USE_${unit}})
    set(hit FALSE)
    foreach(own ${ORV_LC_OWN_${dep}})
      if(own IN_LIST used)
        set(hit TRUE)
        break()
      endif()
    endforeach()
    if(NOT hit)
      list(APPEND faults "library ${unit} declares ${dep} but includes none of its headers")
    endif()
  endforeach()
endforeach()

# The declaration check: a header that declares a class of src/ without
# defining it ("class CName;") declares one that its library sees (its own
# folders and those of its declared libraries). A class of a higher library
# is held through a handle class of the lower one that the higher class
# derives from (chara/chara_world.h, actor's CCastCharaPart, effect's
# CEffectOwner, the pack objects' handles of system/cat_handles.h) and
# reached through a registered link, a virtual of the lower class or a typed
# lookup beside the higher class that turns the handle back.
file(GLOB_RECURSE headers LIST_DIRECTORIES false "${root}/src/*.h" "${root}/src/*.hpp")
foreach(h ${headers})
  file(STRINGS "${h}" defs REGEX "^(class|struct)[ \t]+C[A-Za-z0-9_]+([ \t]+final)?[ \t]*([:{].*)?$")
  if(NOT defs)
    continue()
  endif()
  file(RELATIVE_PATH rel "${root}" "${h}")
  orv_lc_owner("${rel}" owner)
  foreach(d IN LISTS defs)
    if(d MATCHES "^(class|struct)[ \t]+(C[A-Za-z0-9_]+)")
      list(APPEND def_${CMAKE_MATCH_2} "${owner}")
    endif()
  endforeach()
endforeach()
foreach(unit ${ORV_LC_UNITS})
  foreach(own ${ORV_LC_OWN_${unit}})
    if(IS_DIRECTORY "${root}/${own}")
      file(GLOB found LIST_DIRECTORIES false "${root}/${own}/*.h" "${root}/${own}/*.hpp")
    elseif(own MATCHES "\\.(h|hpp)$" AND EXISTS "${root}/${own}")
      set(found "${root}/${own}")
    else()
      continue()
    endif()
    foreach(file ${found})
      file(STRINGS "${file}" decls REGEX "^[ \t]*(class|struct)[ \t]+C[A-Za-z0-9_]+[ \t]*;")
      file(RELATIVE_PATH file_rel "${root}" "${file}")
      foreach(d IN LISTS decls)
        if(NOT d MATCHES "(class|struct)[ \t]+(C[A-Za-z0-9_]+)")
          continue()
        endif()
        set(name "${CMAKE_MATCH_2}")
        if(NOT DEFINED def_${name})
          continue()
        endif()
        set(seen FALSE)
        foreach(o ${def_${name}})
          if(o IN_LIST ORV_LC_SEE_${unit})
            set(seen TRUE)
          endif()
        endforeach()
        if(NOT seen)
          list(JOIN def_${name} ", " where)
          list(APPEND faults "${file_rel}: declares class ${name} of ${where}, which library ${unit} does not declare")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Layer check: ${n} include(s) or declaration(s) that do not match the libraries "
                      "declared (declare the library when it is below, move the declaration down, or call up "
                      "through a registered link; drop a library no longer included):\n  ${text}")
endif()
if(ORV_LAYER_STAMP)
  file(TOUCH "${ORV_LAYER_STAMP}")
endif()
