# What `cmake --install` puts on a system: the programs and tools a user runs, the
# shared libraries (the embeddable control, the camera SDK library the programs
# stream through, the measurement drawing library), and the desktop integration:
# one desktop entry per program, the MIME types of measuring projects (*.mea) and
# camera paths (*.dev), and the programs' icons, so a project opens in the
# measurement program from a file manager. Tests and benchmarks are not installed.
# The programs find the libraries through their run path ($ORIGIN/../lib, set
# before the targets are made) and the camera SDK library by that same path.
include(GNUInstallDirs)

install(TARGETS quantora qzcameraapp camtool comhost qzcam-sim qzupgrade regsvr
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS QZCamOCX QZCameraDLL QZMeasureDll
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(qzcam_desktop_dir ${PROJECT_SOURCE_DIR}/apps/desktop)
install(FILES ${qzcam_desktop_dir}/quantora.desktop ${qzcam_desktop_dir}/qzcameraapp.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qzcam_desktop_dir}/qzcamera-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME qzcamera.xml)
install(FILES ${qzcam_desktop_dir}/quantora.svg ${qzcam_desktop_dir}/qzcameraapp.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The MIME and desktop caches of the prefix are brought up to date where the tools
# exist (a package build leaves that to the package's own triggers: set DESTDIR).
find_program(QZCAM_UPDATE_MIME_DATABASE update-mime-database)
find_program(QZCAM_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(QZCAM_UPDATE_MIME_DATABASE)
  install(CODE "if(NOT \"\$ENV{DESTDIR}\")
    execute_process(COMMAND \"${QZCAM_UPDATE_MIME_DATABASE}\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
  endif()")
endif()
if(QZCAM_UPDATE_DESKTOP_DATABASE)
  install(CODE "if(NOT \"\$ENV{DESTDIR}\")
    execute_process(COMMAND \"${QZCAM_UPDATE_DESKTOP_DATABASE}\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  endif()")
endif()
