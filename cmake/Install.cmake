# Installation: the host with its "data" folder beside it in
# lib/kestrava-jugend, a link in bin, and the desktop integration files.
include(GNUInstallDirs)

if(WIN32)
  # Windows: the program and its "data" folder at the top of the installation;
  # scripts/windows/deploy.sh adds Qt's DLLs, plugins and QML modules beside
  # it, and scripts/windows/make-installer.sh the installer. The icon is in
  # the executable's resources.
  install(TARGETS kestrava_jugend kestrava_inspect RUNTIME DESTINATION .)
  set(KESTRAVA_INSTALL_APPDIR ".")
else()
  set(KESTRAVA_INSTALL_APPDIR "${CMAKE_INSTALL_LIBDIR}/kestrava-jugend")
  install(TARGETS kestrava_jugend kestrava_inspect RUNTIME DESTINATION "${KESTRAVA_INSTALL_APPDIR}")
endif()

# The three QML modules (their QML is compiled into the plugins) and the two
# libraries that open on first use.
foreach(module IN ITEMS "Jugend:app:kestrava_app" "Jugend/Audio:app_audio:kestrava_app_audio"
                        "Jugend/Reader:app_reader:kestrava_app_reader")
  string(REPLACE ":" ";" module "${module}")
  list(GET module 0 folder)
  list(GET module 1 plugin)
  list(GET module 2 backing)
  install(TARGETS ${plugin} LIBRARY DESTINATION "${KESTRAVA_INSTALL_APPDIR}/data/Kestrava/${folder}")
  install(FILES
      "${KESTRAVA_DATA_DIR}/Kestrava/${folder}/qmldir"
      "${KESTRAVA_DATA_DIR}/Kestrava/${folder}/${backing}.qmltypes"
    DESTINATION "${KESTRAVA_INSTALL_APPDIR}/data/Kestrava/${folder}")
endforeach()
install(TARGETS kestrava_player_library kestrava_epub_library LIBRARY DESTINATION "${KESTRAVA_INSTALL_APPDIR}/data")
if(TARGET kestrava_speech_library)
  install(TARGETS kestrava_speech_library LIBRARY DESTINATION "${KESTRAVA_INSTALL_APPDIR}/data")
endif()
install(DIRECTORY "${KESTRAVA_DATA_DIR}/assets" DESTINATION "${KESTRAVA_INSTALL_APPDIR}/data")

if(WIN32)
  return()
endif()

# The host finds data/ beside its real location, so a link in bin is enough.
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"../${KESTRAVA_INSTALL_APPDIR}/kestrava_jugend\"
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrava_jugend\" SYMBOLIC)
  file(CREATE_LINK \"../${KESTRAVA_INSTALL_APPDIR}/kestrava_inspect\"
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrava_inspect\" SYMBOLIC)
")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/kestrava-jugend.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/kestrava-jugend.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon in the hicolor sizes, rendered from its SVG source.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_source "${PROJECT_SOURCE_DIR}/packaging/linux/kestrava-jugend.svg")
set(icon_outputs "")
foreach(size 16 24 32 48 64 128 256)
  set(icon "${CMAKE_BINARY_DIR}/icons/${size}x${size}/kestrava-jugend.png")
  add_custom_command(OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}"
    COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} "${icon_source}" --output "${icon}"
    DEPENDS "${icon_source}" VERBATIM)
  list(APPEND icon_outputs "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${icon_source}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
add_custom_target(kestrava_icons ALL DEPENDS ${icon_outputs})

# A Debian package of the installation: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "kestrava-jugend")
set(CPACK_PACKAGE_VENDOR "KESTRAVA records")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mediathek für Kinder und Jugendliche: Musik, Hörgeschichten und E-Books")
set(CPACK_PACKAGE_VERSION "0.2.3")
set(CPACK_DEBIAN_PACKAGE_RELEASE "5")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KESTRAVA records")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtmultimedia, qt6-qpa-plugins, qt6-image-formats-plugins, gstreamer1.0-plugins-good, glib-networking")
# Reading aloud needs the speech service with a German voice; without them the reader says that it cannot read aloud.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-speechd-plugin, speech-dispatcher, speech-dispatcher-espeak-ng")
include(CPack)
