# Precompiled headers, for trees that compile much and run briefly (the test script's).
# The Qt headers are about half of what a Qt source costs to compile, and the
# GoogleTest and GoogleMock headers a fifth of a test source. Each library or program
# that uses Qt and has several sources precompiles the Qt headers the programs include
# most once for all of them (not the application headers: they bring the X11 names,
# which clash with ours in sources that never include them);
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

# qzcam_precompile_qt(<dir>...): the common Qt headers precompiled for every Qt
# library or program with several C++ sources in the folders.
function(qzcam_precompile_qt)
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
      if(qt)
        target_precompile_headers(${tgt} PRIVATE ${QZCAM_QT_PCH_HEADERS})
      endif()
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
