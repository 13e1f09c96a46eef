# Precompiled headers, for trees that compile much and run briefly (the test script's).
# The Qt headers are about half of what a Qt source costs to compile, and the
# GoogleTest and GoogleMock headers a fifth of a test source; precompiled standard
# headers save about an eighth of a camera stack source (loading one costs too). Each library or program with several
# sources precompiles once for all of them the Qt headers the programs include most
# (not the application headers: they bring the X11 names, which clash with ours in
# sources that never include them), or, if it does not use Qt, the standard headers
# its sources include most;
# the test programs, one source each, share one precompiled header of GoogleTest (and
# Qt, for those that use Qt) made by a placeholder program built with their flags.
# A header that the compiler finds unfit for a source is skipped with a warning
# (-Winvalid-pch), never silently, and the source compiles as before.

# _qzcam_gives_qt(<target> <out-var>): whether linking the target brings Qt Widgets'
# compile flags (its interface, or a library its interface names; libraries it links
# privately bring no flags).
function(_qzcam_gives_qt tgt out)
  get_property(known GLOBAL PROPERTY _qzcam_qt_${tgt} SET)
  if(known)
    get_property(r GLOBAL PROPERTY _qzcam_qt_${tgt})
    set(${out} ${r} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _qzcam_qt_${tgt} OFF)  # a cycle ends here
  set(r OFF)
  if(tgt STREQUAL "Qt6::Widgets" OR tgt STREQUAL "Qt6::Gui")
    set(r ON)
  elseif(TARGET ${tgt})
    get_target_property(aliased ${tgt} ALIASED_TARGET)
    if(aliased)
      _qzcam_gives_qt(${aliased} r)
    else()
      get_target_property(iface ${tgt} INTERFACE_LINK_LIBRARIES)
      _qzcam_any_gives_qt("${iface}" r)
    endif()
  endif()
  set_property(GLOBAL PROPERTY _qzcam_qt_${tgt} ${r})
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# _qzcam_any_gives_qt(<link-items> <out-var>): whether one of the items brings Qt's flags.
function(_qzcam_any_gives_qt items out)
  set(r OFF)
  foreach(lib ${items})
    if(lib MATCHES "^\\$<LINK_ONLY:")
      continue()  # linked, but no compile flags
    endif()
    # "$<LINK_LIBRARY:WHOLE_ARCHIVE,name>" names a target after the comma.
    string(REGEX REPLACE "^\\$<[A-Z_:]+,([^>]+)>$" "\\1" lib "${lib}")
    if(TARGET ${lib})
      _qzcam_gives_qt(${lib} sub)
      if(sub)
        set(r ON)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# _qzcam_uses_qt(<target> <out-var>): whether the target's own sources compile with Qt.
function(_qzcam_uses_qt tgt out)
  get_target_property(direct ${tgt} LINK_LIBRARIES)
  if(NOT direct)
    set(direct "")
  endif()
  _qzcam_any_gives_qt("${direct}" r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# _qzcam_targets_below(<dir> <out-var>): every target defined in dir and its subfolders.
function(_qzcam_targets_below dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _qzcam_targets_below(${sub} more)
    list(APPEND here ${more})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()

set(QZCAM_QT_PCH_HEADERS <QWidget> <QPainter> <QLabel> <QImage> <QVBoxLayout> <QHBoxLayout>
  <QGridLayout> <QTimer> <QMdiSubWindow> <QMdiArea> <QPointer> <QDialog> <QDialogButtonBox> <QString>
  <QStringList> <QPushButton> <QDockWidget> <QLineEdit> <QMenu> <QTabWidget> <QStyle> <QPixmap>
  <QResizeEvent> <QMouseEvent> <QKeyEvent> <QMetaObject> <QHeaderView> <QComboBox> <QCheckBox>
  <QSlider> <QScrollBar> <QObject> <QFontMetrics> <QFileInfo> <QElapsedTimer> <QAction>)

# The standard headers most sources of the stack include. C sources get none.
set(QZCAM_STD_PCH_HEADERS)
foreach(h algorithm array atomic chrono cmath condition_variable cstdint cstdio cstdlib cstring
    functional map memory mutex optional span string string_view thread vector)
  list(APPEND QZCAM_STD_PCH_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${h}>>")
endforeach()

# _qzcam_qt_pch_holder(): the placeholder library whose precompiled Qt header every
# Qt library and program outside tests/ reuses (they all compile with the same flags),
# so the header is compiled once, not once per target.
function(_qzcam_qt_pch_holder)
  if(TARGET qzcam_qt_pch)
    return()
  endif()
  set(holder ${CMAKE_BINARY_DIR}/precompiled_header_holder.cpp)
  file(WRITE ${holder} "// Placeholder: its precompiled header is shared by the Qt targets.\n")
  add_library(qzcam_qt_pch STATIC EXCLUDE_FROM_ALL ${holder})
  target_link_libraries(qzcam_qt_pch PRIVATE Qt6::Widgets)
  target_precompile_headers(qzcam_qt_pch PRIVATE ${QZCAM_QT_PCH_HEADERS})
  target_compile_options(qzcam_qt_pch PRIVATE -Winvalid-pch)
endfunction()

# qzcam_precompile(<dir>...): the common Qt headers precompiled for every Qt library
# or program with several C++ sources in the folders, and the common standard headers
# for the large libraries without Qt (a precompiled header costs several sources' time
# to make, so a small target gains nothing from its own).
function(qzcam_precompile)
  foreach(dir ${ARGN})
    _qzcam_targets_below(${dir} targets)
    foreach(tgt ${targets})
      get_target_property(type ${tgt} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(pch ${tgt} PRECOMPILE_HEADERS)
      get_target_property(reuse ${tgt} PRECOMPILE_HEADERS_REUSE_FROM)
      if(pch OR reuse)
        continue()
      endif()
      get_target_property(sources ${tgt} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.cpp$")
      list(LENGTH sources count)
      if(count LESS 3)
        continue()
      endif()
      _qzcam_uses_qt(${tgt} qt)
      get_target_property(source_dir ${tgt} SOURCE_DIR)
      if(qt AND NOT source_dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
        _qzcam_qt_pch_holder()
        target_precompile_headers(${tgt} REUSE_FROM qzcam_qt_pch)
      elseif(qt)
        target_precompile_headers(${tgt} PRIVATE ${QZCAM_QT_PCH_HEADERS})
      elseif(count GREATER_EQUAL 20)
        target_precompile_headers(${tgt} PRIVATE ${QZCAM_STD_PCH_HEADERS})
      else()
        continue()
      endif()
      target_compile_options(${tgt} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
    endforeach()
  endforeach()
endfunction()

# qzcam_precompile_test(<test-target>): the shared GoogleTest header, with Qt or without.
function(qzcam_precompile_test tgt)
  _qzcam_uses_qt(${tgt} qt)
  if(qt)
    target_precompile_headers(${tgt} REUSE_FROM qzcam_test_pch_qt)
  else()
    target_precompile_headers(${tgt} REUSE_FROM qzcam_test_pch)
  endif()
endfunction()
