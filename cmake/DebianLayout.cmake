# Run by CPack between staging the install and building the .deb: the few places where
# Debian's policy differs from a plain `cmake --install`.
#  - Games live in /usr/games, so the four window programs move there; the capture tool, a
#    command for scripts, stays in /usr/bin.
#  - The licence is in the copyright file, so the separate LICENSE goes.
#  - Stripped binaries also lose the compiler's .comment and .note sections, as dh_strip does.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/games")
foreach(edition ${CPACK_CASCADIUM_EDITIONS})
  file(RENAME "${root}/bin/cascadium-${edition}" "${root}/games/cascadium-${edition}")
endforeach()

file(REMOVE "${root}/share/doc/${CPACK_PACKAGE_NAME}/LICENSE")

file(GLOB programs "${root}/bin/*" "${root}/games/*")
foreach(program ${programs})
  execute_process(
    COMMAND "${CPACK_CASCADIUM_STRIP}" --remove-section=.comment --remove-section=.note
            "${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
