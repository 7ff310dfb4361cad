# Checks every #include "layer/..." of src/ and app/ under ROOT against the arrows the layers
# allow: app -> gui -> the four subsystems (reader, navigator, startup, import) -> common ->
# platform -> xbase, each layer reaching any layer below it. Between the subsystems only the
# headers listed in kMeetings may be included; a new one is a decision, made here.
#   cmake -DROOT=<checkout> -P include_arrows.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(rank_app 0)
set(rank_gui 1)
set(rank_reader 2)
set(rank_navigator 2)
set(rank_startup 2)
set(rank_import 2)
set(rank_common 3)
set(rank_platform 4)
set(rank_xbase 5)

# The subsystems' meetings: the navigator uses the reader's dialogs and controls and the import
# routines; start-up offers the download and reads the routine names of the imports; the
# canon-law import runs start-up's repair.
set(kMeetings
  "navigator>reader/bookmark_dialogs.h"
  "navigator>reader/controls.h"
  "navigator>import/routines.h"
  "navigator>import/tag_cleaners.h"
  "startup>import/download_offer.h"
  "startup>import/routines.h"
  "import>startup/repairs.h")

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp)
set(faults 0)
foreach(file IN LISTS files)
  if(file MATCHES "^app/")
    set(from app)
  else()
    string(REGEX REPLACE "^src/([^/]+)/.*" "\\1" from "${file}")
  endif()
  if(NOT DEFINED rank_${from})
    message(SEND_ERROR "${file}: in no known layer")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX REPLACE "/.*" "" to "${header}")
    if(to STREQUAL from OR NOT DEFINED rank_${to})
      continue()
    endif()
    if(rank_${to} GREATER rank_${from})
      continue()
    endif()
    if(rank_${to} EQUAL rank_${from} AND rank_${from} EQUAL 2 AND "${from}>${header}" IN_LIST kMeetings)
      continue()
    endif()
    message(SEND_ERROR "${file}: ${from} may not include \"${header}\"")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers' arrows")
endif()
list(LENGTH files count)
message(STATUS "${count} files keep to the layers' arrows")
