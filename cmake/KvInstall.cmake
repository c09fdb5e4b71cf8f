# What `make install` lays out (and `make deb` packages), relative to the
# prefix:
#   bin/kestrovin                                 the program as started
#   libexec/kestrovin/kestrovin-app               the whole program
#   libexec/kestrovin/kestrovin-ocr.so            its text reader, opened when text is first read
#                                                 (KV_OCR_MODULE_DIR, relative to the program's folder)
#   lib/kestrovin/                                modules it loads (the updater plugin)
#   share/applications/kestrovin.desktop
#   share/icons/hicolor/<n>x<n>/apps/kestrovin.png  every size --make-icon draws
#   share/metainfo/<id>.metainfo.xml
# A module the program loads is one more line here:
#   install(TARGETS <target> LIBRARY DESTINATION ${KV_INSTALL_PLUGIN_DIR})
# `make uninstall` (cmake/KvUninstall.cmake) removes whatever these rules
# install, and the tests (tests/install) list it.

set(KV_APP_ID io.github.kestrovin.kestrovin)

install(TARGETS kestrovin_launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kestrovin RUNTIME DESTINATION ${KV_INSTALL_APP_DIR})
# The text reader goes where the program looks for it, as in the build.
cmake_path(APPEND KV_INSTALL_APP_DIR ${KV_OCR_MODULE_DIR} OUTPUT_VARIABLE KV_INSTALL_OCR_MODULE_DIR)
cmake_path(NORMAL_PATH KV_INSTALL_OCR_MODULE_DIR)
string(REGEX REPLACE "/$" "" KV_INSTALL_OCR_MODULE_DIR "${KV_INSTALL_OCR_MODULE_DIR}")
install(TARGETS kestrovin_ocr LIBRARY DESTINATION ${KV_INSTALL_OCR_MODULE_DIR})
install(DIRECTORY DESTINATION ${KV_INSTALL_PLUGIN_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/data/kestrovin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/data/kestrovin.metainfo.xml.in ${PROJECT_BINARY_DIR}/data/${KV_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${KV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon, drawn at build time by the program's own make-icon mode: the
# file of each side, by the name it writes it under.
set(icon_dir ${PROJECT_BINARY_DIR}/data/icons)
set(icon_files 16 icon_16x16 32 icon_32x32 64 icon_32x32@2x 128 icon_128x128 256 icon_256x256 512 icon_512x512
    1024 icon_512x512@2x)
set(icon_outputs)
while(icon_files)
  list(POP_FRONT icon_files side name)
  list(APPEND icon_outputs ${icon_dir}/${name}.png)
  install(FILES ${icon_dir}/${name}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps
          RENAME kestrovin.png)
endwhile()
add_custom_command(OUTPUT ${icon_outputs}
                   COMMAND $<TARGET_FILE:kestrovin> --make-icon ${icon_dir}
                   DEPENDS kestrovin
                   COMMENT "Drawing the application icon")
add_custom_target(kestrovin_icons ALL DEPENDS ${icon_outputs})

# `make deb`: a Debian package of the same layout under /usr. Its library
# dependencies come from dpkg-shlibdeps; the data the program opens by
# path (the fonts, the recognizer's English model) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrovin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Screenshot utility in the system tray")
set(CPACK_PACKAGE_DESCRIPTION
    "One shortcut freezes every display; pick a window or drag an area, annotate it, and copy, save, pin, read the text of, or scroll-capture it.")
set(CPACK_PACKAGE_CONTACT "Kestrovin developers <kestrovin@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, fonts-inter, fonts-material-design-icons-iconfont")
# Open Save Folder hands the folder to xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
