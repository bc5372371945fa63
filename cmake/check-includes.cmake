# Checks that the files of one folder of the player include headers only from the folders
# it may depend on, so that the layers the build links are also the layers the code uses
# (an include of a header whose code is not linked would otherwise build by accident, or
# tie two layers together unnoticed). Script mode, run by every build of the player:
#   cmake -DROOT=<source root> -DFOLDER=render -DALLOWED="base;format" [-DSTAMP=<file>]
#         -P check-includes.cmake
# The player's own top level (player.h, tracerun.h, audiorun.h) sits above every folder, so
# no folder may include it.
cmake_minimum_required(VERSION 3.20)
file(GLOB_RECURSE files "${ROOT}/swfplayer/${FOLDER}/*.h" "${ROOT}/swfplayer/${FOLDER}/*.cpp")
set(failed FALSE)
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"swfplayer/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE ".*\"(swfplayer/[^\"]*)\".*" "\\1" header "${line}")
    if(header MATCHES "^swfplayer/([^/]+)/")
      set(folder "${CMAKE_MATCH_1}")
    else()
      set(folder "(top level)")
    endif()
    if(NOT folder STREQUAL FOLDER AND NOT folder IN_LIST ALLOWED)
      file(RELATIVE_PATH name "${ROOT}" "${file}")
      if(ALLOWED)
        string(REPLACE ";" "/, " may "${ALLOWED}/")
      else()
        set(may "its own headers")
      endif()
      message(SEND_ERROR "${name} includes ${header}: swfplayer/${FOLDER}/ may include only ${may}")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "swfplayer/${FOLDER}/ includes headers of a layer it does not depend on")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
