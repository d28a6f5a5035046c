# What `cmake --install` puts where, and the Debian package CPack builds from it
# (scripts/package-deb.sh). Included from the top-level CMakeLists.txt.
#
# The programs go to bin/ with the marker file beside them that makes them count as packaged; on
# Windows the install folder is the bundle, so they go to its top (docs/windows.md). macOS has no
# bundle yet: the programs go to bin/, unpackaged.

set(korvel_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(korvel_packaging_build ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${korvel_packaging_build})

set(korvel_marker ${korvel_packaging_build}/korvel-stamp.packaged)
file(WRITE ${korvel_marker}
  "This file marks the installed Korvel Stamp as the packaged program: the program then warns at\n"
  "start when ffmpeg or ffprobe is missing.\n")

if(WIN32)
  # The install folder is the bundle: the programs at its top, ffmpeg\bin\ beside them.
  install(TARGETS korvel-stamp korvel-stamp-cli RUNTIME DESTINATION .)
  install(FILES ${korvel_marker} DESTINATION .)
  return()
elseif(APPLE)
  install(TARGETS korvel-stamp korvel-stamp-cli RUNTIME DESTINATION bin)
  return()
endif()

# The marker lies in bin/ rather than beside the programs in a folder of their own behind links:
# CPack counts a link as the size of its target, which would double the package's Installed-Size.
install(TARGETS korvel-stamp korvel-stamp-cli RUNTIME DESTINATION bin)
install(FILES ${korvel_marker} DESTINATION bin)

# The menu entry and its icon.
install(FILES ${korvel_packaging_dir}/korvel-stamp.desktop DESTINATION share/applications)
install(FILES ${korvel_packaging_dir}/icons/korvel-stamp.svg
  DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${korvel_packaging_dir}/icons/korvel-stamp-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME korvel-stamp.png)
endforeach()

# The manual pages. The command-line program's is written from its help texts by running it.
set(korvel_manpage ${korvel_packaging_build}/korvel-stamp-cli.1.gz)
add_custom_command(OUTPUT ${korvel_manpage}
  COMMAND sh ${korvel_packaging_dir}/make-manpage.sh $<TARGET_FILE:korvel-stamp-cli>
          ${korvel_manpage}
  DEPENDS korvel-stamp-cli ${korvel_packaging_dir}/make-manpage.sh
  COMMENT "Writing the manual page of korvel-stamp-cli"
  VERBATIM)
# The desktop program's page is written by hand; both are gzipped as Debian keeps them.
set(korvel_gui_manpage ${korvel_packaging_build}/korvel-stamp.1.gz)
add_custom_command(OUTPUT ${korvel_gui_manpage}
  COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${korvel_packaging_dir}/korvel-stamp.1
          ${korvel_gui_manpage}
  DEPENDS ${korvel_packaging_dir}/korvel-stamp.1
  VERBATIM)
add_custom_target(korvel_manpage ALL DEPENDS ${korvel_manpage} ${korvel_gui_manpage})
install(FILES ${korvel_manpage} ${korvel_gui_manpage} DESTINATION share/man/man1)

# The licences of what is compiled into the programs: one file each, and all of them in the
# package's copyright file.
set(korvel_doc_dir share/doc/korvel-stamp)
set(korvel_licences
  ${CMAKE_SOURCE_DIR}/src/preview/builtin_font_LICENSE.txt
  ${korvel_packaging_dir}/licenses/nlohmann-json_LICENSE.txt)
configure_file(${korvel_packaging_dir}/copyright.in ${korvel_packaging_build}/copyright @ONLY)
foreach(licence ${korvel_licences})
  file(READ ${licence} text)
  file(APPEND ${korvel_packaging_build}/copyright "\n\n${text}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${korvel_packaging_dir}/copyright.in ${korvel_licences})
install(FILES ${korvel_packaging_build}/copyright DESTINATION ${korvel_doc_dir})
install(FILES ${CMAKE_SOURCE_DIR}/src/preview/builtin_font_LICENSE.txt
  DESTINATION ${korvel_doc_dir} RENAME builtin-font_LICENSE.txt)
install(FILES ${korvel_packaging_dir}/licenses/nlohmann-json_LICENSE.txt
  DESTINATION ${korvel_doc_dir})

# The Debian package. The library dependencies come from dpkg-shlibdeps; only what no library
# tells is written here: the ffmpeg programs the run starts, Qt's platform plugins (loaded at run
# time, so that the window opens on X11 and Wayland; libqt6gui6 only recommends them), Qt's
# catalogues that give its standard dialogs their Chinese texts (also loaded at run time), and a
# Chinese font for the stamp.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel-stamp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvel Stamp")
set(CPACK_PACKAGE_CONTACT "Korvel Stamp developers <maintainers@korvel-stamp.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamps a running date-time overlay onto batches of videos")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "stamps a running date-time overlay onto batches of videos
For each video Korvel Stamp writes an ASS subtitle with a running clock, optionally
joined with your own text, and hands it to FFmpeg: muxed into an MKV as a soft
subtitle or burned into the picture. The desktop program (korvel-stamp, with a
Chinese interface) and the command-line program (korvel-stamp-cli) share one engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, qt6-qpa-plugins, qt6-translations-l10n, tzdata")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
