# SPDX-License-Identifier: MIT
# The Windows zip: the window programs, the capture tool and the screensaver cascadium.scr
# (each one static program), a README.txt for Windows users and the licence, in one folder, as
# cascadium-VERSION-windows-x64.zip in the build tree. `cmake --build build-windows --target
# windows-zip` makes it.
set(CASCADIUM_ZIP_NAME cascadium-${PROJECT_VERSION}-windows-x64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip/${CASCADIUM_ZIP_NAME})
set(zip_file ${CMAKE_BINARY_DIR}/${CASCADIUM_ZIP_NAME}.zip)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
               ${CMAKE_BINARY_DIR}/zip/README.txt @ONLY NEWLINE_STYLE CRLF)
set(zip_programs)
foreach(target IN LISTS CASCADIUM_WINDOW_PROGRAMS ITEMS cascadium-capture cascadium-scr)
  list(APPEND zip_programs $<TARGET_FILE:${target}>)
endforeach()
add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_stage} ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_programs} ${zip_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/zip/README.txt ${zip_stage}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${zip_stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${CASCADIUM_ZIP_NAME}
  DEPENDS ${CASCADIUM_WINDOW_PROGRAMS} cascadium-capture cascadium-scr
          ${CMAKE_BINARY_DIR}/zip/README.txt
          ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "The Windows zip, ${CASCADIUM_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows-zip DEPENDS ${zip_file})
