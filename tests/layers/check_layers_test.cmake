# The layer check itself: a small tree that follows the layers passes, and each kind of broken
# include added to it alone makes the check fail. Run as
# `cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P check_layers_test.cmake`.

# A tree of one file per place, with the includes each layer may have.
set(clean_tree
    "drawing/raster.h|#include \"drawing/colour.h\""
    "history/history.cpp|#include \"drawing/raster.h\""
    "files/picture.cpp|#include \"drawing/raster.h\"\n#include <png.h>"
    "app/lumipad.cpp|#include \"history/history.h\"\n#include \"files/picture.h\""
    "app/qt/window.cpp|#include <QWidget>\n#include \"app/lumipad.h\""
    "app/main.cpp|#include <QApplication>\n#include \"app/qt/window.h\"")

# Each case adds one file to the clean tree; "pass" or "fail" is what the check must say.
set(cases
    "pass|drawing/ops.cpp|#include \"drawing/raster.h\""
    "fail|drawing/ops.cpp|#include \"app/lumipad.h\""
    "fail|drawing/ops.h|#include \"history/history.h\""
    "fail|drawing/ops.cpp|  #  include \"files/picture.h\""
    "fail|history/undo.cpp|#include \"files/picture.h\""
    "fail|history/undo.cpp|#include \"app/settings.h\""
    "fail|files/bmp.cpp|#include \"app/lumipad.h\""
    "fail|files/bmp.cpp|#include \"history/history.h\""
    "fail|files/bmp.cpp|#include <QImage>"
    "fail|app/strokes.cpp|#include <QString>"
    "fail|app/strokes.h|#include <QtCore/QPoint>"
    "fail|app/strokes.cpp|#include \"app/qt/window.h\""
    "fail|drawing/ops.cpp|#include \"../app/lumipad.h\""
    "pass|app/qt/dialogs.cpp|#include <QFileDialog>")

function(write_tree root entries)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 text)
    file(WRITE "${root}/${path}" "${text}\n")
  endforeach()
endfunction()

set(failures "")
set(number 0)
foreach(case IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 expected)
  list(GET parts 1 path)
  list(GET parts 2 text)
  set(root "${WORK_DIR}/case-${number}")
  file(REMOVE_RECURSE "${root}")
  write_tree("${root}" "${clean_tree}")
  file(WRITE "${root}/${path}" "${text}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${root} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(said pass)
  else()
    set(said fail)
  endif()
  if(NOT said STREQUAL expected)
    string(APPEND failures "  ${path} with '${text}': the check said ${said}, not ${expected}\n")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()

if(failures)
  message(FATAL_ERROR "The layer check judged wrongly:\n${failures}")
endif()
message(STATUS "${number} cases judged right")
