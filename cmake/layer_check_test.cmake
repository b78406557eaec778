# The include check on one-file trees: each case is a file, the include it holds, and whether the check lets it
# pass. Usage: cmake -DTVXL_WORK_DIR=<scratch folder> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)

set(cases
  # file                           | include                        | expected
  "core/a.cpp|\"platform/common/numbers.h\"|pass"
  "core/a.cpp|\"core/geometry.h\"|pass"
  "core/a.cpp|\"ui/base_dialog.h\"|refuse"
  "ui/a.h|\"core/geometry.h\"|pass"
  "viewers/a.cpp|\"takeoff/rubber_band.h\"|refuse"
  "takeoff/a.cpp|\"drawings/open_dialog.h\"|refuse"
  "printing/a.cpp|\"takeoff/window.h\"|pass"
  "control/a.cpp|\"printing/preview.h\"|pass"
  "host/a.cpp|\"control/form.h\"|pass"
  "platform/gdi/a.cpp|\"platform/common/numbers.h\"|pass"
  "platform/gdi/a.cpp|\"core/geometry.h\"|refuse"
  "platform/cad/sub/a.cpp|\"viewers/cad_viewer.h\"|refuse"
  "core/sub/a.cpp|\"../../ui/base_dialog.h\"|refuse"
  "ui/a.cpp|\"../core/geometry.h\"|pass"
  "core/a.cpp|<vector>|pass"
  "platform/pdf/a.cpp|<qpdf/QPDF.hh>|pass"
  "platform/report/a.cpp|<qpdf/QPDFWriter.hh>|refuse"
  "viewers/a.cpp|<QPdfDocument>|refuse"
  "viewers/a.cpp|<QtPdf/QPdfDocument>|refuse"
  "platform/pdf/a.cpp|<QPdfDocument>|pass"
  "ui/a.cpp|<QPdfWriter>|pass"
  "platform/imaging/a.cpp|<tiffio.h>|pass"
  "platform/imaging/a.cpp|<magick/api.h>|pass"
  "viewers/a.cpp|<tiffio.h>|refuse"
  "core/a.h|<Magick++.h>|refuse"
  "platform/sound/a.cpp|<QSoundEffect>|pass"
  "ui/a.cpp|<QMediaPlayer>|refuse"
  "ui/a.cpp|<QImageReader>|pass"
  "printing/a.cpp|<QPrinter>|pass"
  "platform/report/a.cpp|<QPrinter>|pass"
  "platform/gdi/a.cpp|<QtPrintSupport/QPrintDialog>|refuse"
  "host/a.cpp|<QPrintDialog>|pass"
)

set(failures)
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 file)
  list(GET fields 1 include)
  list(GET fields 2 expected)
  math(EXPR n "${n} + 1")
  set(tree ${TVXL_WORK_DIR}/case${n})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${file} "// case ${n}\n#include ${include}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTVXL_SOURCE_DIR=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/layer_check.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got refuse)
  endif()
  if(NOT got STREQUAL expected)
    list(APPEND failures "${file} including ${include}: expected ${expected}, got ${got}\n${out}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "layer check: ${n} cases as expected")
