# The Debian package "qiro-student" (CPack DEB): scripts/package.sh,
# `cmake --build build --target package` or `cpack` in the build folder.
#
#   /opt/qiro-student/        lobby, classroom (also as tutorlive and auditlive),
#                             player and Dazod.dll: the programs look for their
#                             files and each other beside themselves
#   /etc/qiro-student/        Dazod.dll, a configuration file kept on upgrade;
#                             /opt/qiro-student/Dazod.dll links to it
#   /usr/bin/                 qiro-lobby, qiro-classroom: launchers on PATH
#   /usr/share/...            desktop entries, icons, AppStream metadata,
#                             manual pages, copyright and changelog
#
# The sandbox is a developer's stand-in for the service and does not ship.
set(QIRO_PACKAGE_NAME qiro-student)
set(QIRO_INSTALL_DIR opt/${QIRO_PACKAGE_NAME})
set(_qiro_pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(_qiro_pkg_bin ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_qiro_pkg_bin})

# The release date of the metadata and the changelog (SOURCE_DATE_EPOCH when set).
string(TIMESTAMP QIRO_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QIRO_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${_qiro_pkg_src}/com.qiro.student.lobby.metainfo.xml.in
               ${_qiro_pkg_bin}/com.qiro.student.lobby.metainfo.xml @ONLY)
configure_file(${_qiro_pkg_src}/changelog.in ${_qiro_pkg_bin}/changelog @ONLY)
file(CREATE_LINK /etc/${QIRO_PACKAGE_NAME}/Dazod.dll ${_qiro_pkg_bin}/Dazod.dll SYMBOLIC)
file(WRITE ${_qiro_pkg_bin}/conffiles "/etc/${QIRO_PACKAGE_NAME}/Dazod.dll\n")

# Manual pages and the changelog are installed compressed (-n: no name or time
# stamp inside, so that the package does not change from build to build).
set(_qiro_gz)
foreach(source IN ITEMS ${_qiro_pkg_src}/qiro-lobby.1 ${_qiro_pkg_src}/qiro-classroom.1 ${_qiro_pkg_bin}/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${_qiro_pkg_bin}/${name}.gz
                       COMMAND gzip -9n -c ${source} > ${_qiro_pkg_bin}/${name}.gz
                       DEPENDS ${source} VERBATIM)
    list(APPEND _qiro_gz ${_qiro_pkg_bin}/${name}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${_qiro_gz})

# Installing (and so packaging) builds only what the package holds, not every
# test and benchmark: the install step itself brings these targets up to date.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\"
                                      --target lobby classroom player package_files
                              RESULT_VARIABLE built)
              if(NOT built EQUAL 0)
                  message(FATAL_ERROR \"building the programs failed\")
              endif()")

set(_qiro_read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS lobby classroom player RUNTIME DESTINATION ${QIRO_INSTALL_DIR})
# The live classrooms are the classroom program under their own names.
foreach(live_name tutorlive auditlive)
    file(CREATE_LINK classroom ${_qiro_pkg_bin}/${live_name} SYMBOLIC)
    install(FILES ${_qiro_pkg_bin}/${live_name} DESTINATION ${QIRO_INSTALL_DIR})
endforeach()
# A stripped install (the package) also drops the compiler notes, as dh_strip does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
                  foreach(program IN ITEMS lobby classroom player)
                      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QIRO_INSTALL_DIR}/\${program}\")
                  endforeach()
              endif()")
install(FILES ${_qiro_pkg_bin}/Dazod.dll DESTINATION ${QIRO_INSTALL_DIR})
install(FILES ${_qiro_pkg_src}/Dazod.dll DESTINATION etc/${QIRO_PACKAGE_NAME} PERMISSIONS ${_qiro_read_only})
install(PROGRAMS ${_qiro_pkg_src}/qiro-lobby ${_qiro_pkg_src}/qiro-classroom DESTINATION usr/bin)
install(FILES ${_qiro_pkg_src}/com.qiro.student.lobby.desktop ${_qiro_pkg_src}/com.qiro.student.classroom.desktop
        DESTINATION usr/share/applications)
install(FILES ${_qiro_pkg_bin}/com.qiro.student.lobby.metainfo.xml DESTINATION usr/share/metainfo)
foreach(size IN ITEMS 64 128 256)
    install(FILES ${_qiro_pkg_src}/icons/${size}x${size}.png
            DESTINATION usr/share/icons/hicolor/${size}x${size}/apps RENAME com.qiro.student.png)
endforeach()
install(FILES ${_qiro_pkg_bin}/qiro-lobby.1.gz ${_qiro_pkg_bin}/qiro-classroom.1.gz DESTINATION usr/share/man/man1)
install(FILES ${_qiro_pkg_src}/copyright ${_qiro_pkg_bin}/changelog.gz DESTINATION usr/share/doc/${QIRO_PACKAGE_NAME})
install(FILES ${_qiro_pkg_src}/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME ${QIRO_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QIRO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${QIRO_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR Qiro)
set(CPACK_PACKAGE_CONTACT "Qiro <support@qiro.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "student client of the Qiro online tutoring service")
set(CPACK_PACKAGE_DESCRIPTION
    "The lobby lets students and parents sign in, see the lesson calendar and\n"
    "reminders, ask for leave, join mini lessons, test the camera, speaker,\n"
    "microphone and network, and open lessons. The classroom shows a lesson's\n"
    "courseware on a shared whiteboard that stays in step with the teacher.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.qiro.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linker sees them: the QML modules the screens
# import, Qt's multimedia back end and SVG icons, the GStreamer elements of the
# media engine (opus and vp8 encoders, RTP, level, v4l2 and pulse devices),
# the screens' CJK font, Qt WebEngine for the web pages and the system ping.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml-module-qtquick2, qml-module-qtquick-window2, qml-module-qtquick-controls2, \
qml-module-qtquick-dialogs, qml-module-qtmultimedia, \
qml-module-qtwebengine, libqt5multimedia5-plugins, libqt5svg5, \
gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-noto-cjk, iputils-ping")
# Audio through PulseAudio or PipeWire, and the decoders of the lessons' media.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pulseaudio, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_qiro_pkg_bin}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
