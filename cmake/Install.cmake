# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, by the GNU directory conventions: the programs, their
# manual pages, and for the window programs a desktop entry each, icons in the hicolor theme
# and the AppStream metainfo; the README, the licence and the Debian copyright file among the
# documentation.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Each edition's program (CASCADIUM_EDITIONS), the name its desktop entry shows and the line
# that tells it apart.
set(CASCADIUM_EDITION_NAME_1.4 "Cascadium 1.4")
set(CASCADIUM_EDITION_COMMENT_1.4 "A glowing particle cascade: the reference edition of the VGA demo")
set(CASCADIUM_EDITION_NAME_1.3 "Cascadium 1.3")
set(CASCADIUM_EDITION_COMMENT_1.3 "The glowing cascade with 4000 particles shaded by height")
set(CASCADIUM_EDITION_NAME_1.2 "Cascadium 1.2")
set(CASCADIUM_EDITION_COMMENT_1.2 "The glowing cascade reversed, with a five-tap blur")
set(CASCADIUM_EDITION_NAME_early "Cascadium (early edition)")
set(CASCADIUM_EDITION_COMMENT_early "The unnumbered first edition of the glowing cascade")

install(TARGETS cascadium-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET cascadium_video_ffmpeg)
  install(TARGETS cascadium_video_ffmpeg LIBRARY DESTINATION ${CASCADIUM_VIDEO_PLUGIN_DIR})
endif()
install(FILES README.md LICENSE packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages, compressed as Debian installs them (man reads them either way). One page serves
# the four editions; each program's name is a link to it, so `man cascadium-1.3` finds it.
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_pages)
foreach(page cascadium.6 cascadium-capture.1)
  configure_file(docs/man/${page}.in ${man_dir}/source/${page} @ONLY)
  add_custom_command(OUTPUT ${man_dir}/${page}.gz
    COMMAND gzip -9n -c ${man_dir}/source/${page} > ${man_dir}/${page}.gz
    DEPENDS ${man_dir}/source/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND man_pages ${man_dir}/${page}.gz)
endforeach()
add_custom_target(cascadium_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_dir}/cascadium-capture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(CASCADIUM_WINDOW)
  install(FILES ${man_dir}/cascadium.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  # Beside the editions' programs, which it runs.
  install(TARGETS cascadium RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(desktop_dir ${PROJECT_BINARY_DIR}/desktop)
  foreach(edition ${CASCADIUM_EDITIONS})
    install(TARGETS cascadium-${edition} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    file(CREATE_LINK cascadium.6.gz ${man_dir}/cascadium-${edition}.6.gz SYMBOLIC)
    install(FILES ${man_dir}/cascadium-${edition}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

    set(EDITION ${edition})
    set(DESKTOP_NAME ${CASCADIUM_EDITION_NAME_${edition}})
    set(DESKTOP_COMMENT ${CASCADIUM_EDITION_COMMENT_${edition}})
    configure_file(packaging/cascadium.desktop.in ${desktop_dir}/cascadium-${edition}.desktop
      @ONLY)
    install(FILES ${desktop_dir}/cascadium-${edition}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endforeach()
  # Made by cmake/Icons.cmake.
  install(DIRECTORY ${CASCADIUM_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES packaging/org.example.cascadium.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The screensaver where XScreenSaver looks for hacks, and its settings where its dialog reads
  # them.
  install(TARGETS cascadium-hack RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  install(FILES hosts/xscreensaver/cascadium-hack.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
endif()

# Every install writes down what it put where, for the uninstall target: the manifest's paths
# with the DESTDIR they went under, in installed_files.txt. CMake's own install_manifest.txt
# will not serve, since CPack's staging for the package rewrites it with /usr paths, which an
# uninstall would then take from a system's own package. The record is written last, once every
# other rule has run (a deferred call, so rules added later still come before it), under a
# temporary name and renamed into place; CPack's staging, under its _CPack_Packages folder, is
# no installation and leaves it be.
set(CASCADIUM_INSTALL_RECORD ${PROJECT_BINARY_DIR}/installed_files.txt)
function(cascadium_record_install)
  install(CODE "set(cascadium_record \"${CASCADIUM_INSTALL_RECORD}\")")
  install(CODE [[
    if(NOT "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/")
      set(cascadium_installed)
      foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        # A relative DESTDIR is taken from where the install ran, as the install took it.
        get_filename_component(file "$ENV{DESTDIR}${file}" ABSOLUTE)
        string(APPEND cascadium_installed "${file}\n")
      endforeach()
      file(WRITE "${cascadium_record}.new" "${cascadium_installed}")
      file(RENAME "${cascadium_record}.new" "${cascadium_record}")
    endif()
  ]])
endfunction()
cmake_language(DEFER CALL cascadium_record_install)
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DRECORD=${CASCADIUM_INSTALL_RECORD} -DPROJECT=${PROJECT_NAME}
          -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what cmake --install put in place"
  VERBATIM)

if(BUILD_TESTING AND CASCADIUM_WINDOW)
  add_test(NAME InstallTree
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/install_tree.sh ${PROJECT_BINARY_DIR}
            ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CASCADIUM_EDITIONS})
  # Both install from this build and write its install_manifest.txt.
  set_tests_properties(InstallTree PROPERTIES SKIP_RETURN_CODE 77 LABELS "host;install"
    TIMEOUT 120 RESOURCE_LOCK cascadium_install)
endif()

if(BUILD_TESTING)
  add_test(NAME ReadmePictures
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/readme_pictures.sh
            $<TARGET_FILE:cascadium-capture> ${PROJECT_SOURCE_DIR})
  set_tests_properties(ReadmePictures PROPERTIES LABELS tool TIMEOUT 120)
endif()

if(BUILD_TESTING)
  add_test(NAME ManPageOptions/cascadium-capture
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/man_options.sh
            $<TARGET_FILE:cascadium-capture> ${PROJECT_SOURCE_DIR}/docs/man/cascadium-capture.1.in)
  set_tests_properties(ManPageOptions/cascadium-capture PROPERTIES LABELS tool TIMEOUT 60)
  if(CASCADIUM_WINDOW)
    foreach(edition ${CASCADIUM_EDITIONS})
      add_test(NAME ManPageOptions/cascadium-${edition}
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/man_options.sh
                $<TARGET_FILE:cascadium-${edition}> ${PROJECT_SOURCE_DIR}/docs/man/cascadium.6.in)
      set_tests_properties(ManPageOptions/cascadium-${edition} PROPERTIES LABELS tool TIMEOUT 60)
    endforeach()
  endif()
endif()
