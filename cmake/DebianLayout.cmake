# SPDX-License-Identifier: MIT
# Run by CPack between staging the install and building the .deb: the few places where
# Debian's policy differs from a plain `cmake --install`.
#  - Games live in /usr/games, so the four window programs and cascadium, which runs them from
#    beside itself, move there; the capture tool, a command for scripts, stays in /usr/bin.
#  - The licence is in the copyright file, so the separate LICENSE goes.
#  - The Debian changelog and the lintian overrides are the package's alone.
#  - Stripped binaries also lose the compiler's .comment and .note sections, as dh_strip does.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/games")
foreach(edition ${CPACK_CASCADIUM_EDITIONS})
  file(RENAME "${root}/bin/cascadium-${edition}" "${root}/games/cascadium-${edition}")
endforeach()
file(RENAME "${root}/bin/cascadium" "${root}/games/cascadium")

file(REMOVE "${root}/share/doc/${CPACK_PACKAGE_NAME}/LICENSE")

# Only what the package holds, so read and write for the owner, read for everyone.
function(add_package_file source destination)
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${destination}" RESULT status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot add ${destination} to the package: ${status}")
  endif()
  file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
add_package_file("${CPACK_CASCADIUM_CHANGELOG}"
  "${root}/share/doc/${CPACK_PACKAGE_NAME}/changelog.Debian.gz")
# A package not uploaded to Debian has no ITP bug for its first changelog entry to close.
add_package_file("${CPACK_CASCADIUM_LINTIAN_OVERRIDES}"
  "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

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
