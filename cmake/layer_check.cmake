# Refuses an include that crosses the layers: a folder including a folder to its right, or an outside library's
# header outside the folders that wrap it (cmake/layers.cmake holds the rules). The build runs it before compiling
# any layer, and ctest runs it as a test.
# Usage: cmake -DTVXL_SOURCE_DIR=<tree> [-DTVXL_STAMP=<file to touch when clean>] -P layer_check.cmake

cmake_minimum_required(VERSION 3.25)
if(NOT TVXL_SOURCE_DIR)
  message(FATAL_ERROR "layer_check: TVXL_SOURCE_DIR is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# The name a file is judged by: platform/<sub> inside the platform layer, else its top folder.
function(tvxl_area rel out)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "platform")
    string(REGEX MATCH "^platform/[^/]+" top "${rel}")
  endif()
  set(${out} ${top} PARENT_SCOPE)
endfunction()

set(_violations)
list(LENGTH TVXL_FOLDER_ORDER _folders)
math(EXPR _last "${_folders} - 1")
foreach(i RANGE ${_last})
  list(GET TVXL_FOLDER_ORDER ${i} folder)
  file(GLOB_RECURSE files RELATIVE ${TVXL_SOURCE_DIR}
    ${TVXL_SOURCE_DIR}/${folder}/*.h ${TVXL_SOURCE_DIR}/${folder}/*.hpp
    ${TVXL_SOURCE_DIR}/${folder}/*.cpp ${TVXL_SOURCE_DIR}/${folder}/*.c)
  foreach(rel ${files})
    tvxl_area(${rel} area)
    get_filename_component(dir ${rel} DIRECTORY)
    file(STRINGS ${TVXL_SOURCE_DIR}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(name ${CMAKE_MATCH_1})
      # A relative include is judged by where it lands.
      set(target ${name})
      if(name MATCHES "^\\.\\.?/")
        get_filename_component(abs ${TVXL_SOURCE_DIR}/${dir}/${name} ABSOLUTE)
        file(RELATIVE_PATH target ${TVXL_SOURCE_DIR} ${abs})
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      list(FIND TVXL_FOLDER_ORDER "${top}" j)
      if(j GREATER i)
        list(APPEND _violations "${rel}: includes ${name}, but ${folder}/ may not use ${top}/ (it comes later)")
      endif()
      foreach(k RANGE 1 ${TVXL_OUTSIDE_COUNT})
        if(name MATCHES "${TVXL_OUTSIDE_${k}_HEADERS}")
          set(allowed platform/${TVXL_OUTSIDE_${k}_FOLDER} ${TVXL_OUTSIDE_${k}_ALSO})
          if(NOT area IN_LIST allowed)
            string(REPLACE ";" ", " allowed_text "${allowed}")
            list(APPEND _violations
              "${rel}: includes ${name} of ${TVXL_OUTSIDE_${k}_LIBS}, which only ${allowed_text} may use")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_violations)
  list(JOIN _violations "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers (rules in cmake/layers.cmake):\n  ${text}\n")
endif()
if(TVXL_STAMP)
  file(TOUCH ${TVXL_STAMP})
endif()
