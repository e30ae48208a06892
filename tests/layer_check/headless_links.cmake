# The test programs that open no window link none of the window backend's
# libraries: run as a script on the programs' files,
#
#   cmake "-DORV_PROGRAMS=<program>;<program>..." -P tests/layer_check/headless_links.cmake
#
# Each program's needed shared libraries (readelf -d) are read; one of SDL2,
# OpenGL, X11, FAudio or FFmpeg's fails the test (MojoShader is no window
# library: the data builder's writers assemble shaders with it).
cmake_minimum_required(VERSION 3.25)

if(NOT ORV_PROGRAMS)
  message(FATAL_ERROR "headless_links.cmake needs ORV_PROGRAMS")
endif()
find_program(READELF readelf REQUIRED)
set(window_libraries "SDL2" "libGL" "libOpenGL" "libGLX" "libX11" "FAudio" "libavcodec" "libavformat"
    "libavutil" "libswscale" "libswresample")
set(faults "")
foreach(program ${ORV_PROGRAMS})
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND faults "${program}: readelf failed")
    continue()
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${dynamic}")
  if(NOT needed)
    list(APPEND faults "${program}: no needed libraries read (not a dynamic program?)")
  endif()
  foreach(entry ${needed})
    foreach(library ${window_libraries})
      string(FIND "${entry}" "[${library}" at)
      if(NOT at EQUAL -1)
        list(APPEND faults "${program}: ${entry}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Programs that open no window link window libraries:\n  ${text}")
endif()
