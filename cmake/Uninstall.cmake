# SPDX-License-Identifier: MIT
# `cmake --build BUILD --target uninstall`: removes every file the last `cmake --install` from
# this build put in place, as that install wrote them down in installed_files.txt (the install
# manifest's paths with the DESTDIR they went under), and then the folders named after the
# project that are left empty (share/doc/cascadium). Shared folders such as bin/ or the icon
# theme's stay, even when empty, since other software may own them.
#   cmake -DRECORD=BUILD/installed_files.txt -DPROJECT=cascadium -P Uninstall.cmake
# A file already gone is said and passed over; one that cannot be removed stops the uninstall
# with an error after every other file has been tried, and the record stays, so running it
# again (as root, say) finishes the job. Once everything is gone the record goes too.
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "uninstall: nothing to remove: no ${RECORD} (cmake --install writes it)")
endif()

file(STRINGS "${RECORD}" files)
foreach(file IN LISTS files)
  if(NOT IS_ABSOLUTE "${file}")
    message(FATAL_ERROR "uninstall: ${RECORD} names '${file}', not an absolute path; nothing removed")
  endif()
endforeach()

set(left)
set(folders)
foreach(file IN LISTS files)
  # A link is removed as a link, even one whose target has gone already (EXISTS follows it).
  if(NOT IS_SYMLINK "${file}" AND NOT EXISTS "${file}")
    message(STATUS "Not there: ${file}")
    continue()
  endif()
  # A folder where a file was installed is someone else's now: it is left, and said.
  if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
    message(STATUS "A folder now, left: ${file}")
    list(APPEND left "${file}")
    continue()
  endif()
  message(STATUS "Removing: ${file}")
  # file(REMOVE) says nothing when it fails, so the file is looked for again.
  file(REMOVE "${file}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    list(APPEND left "${file}")
  else()
    get_filename_component(folder "${file}" DIRECTORY)
    list(APPEND folders "${folder}")
  endif()
endforeach()

list(LENGTH left count)
if(count GREATER 0)
  list(GET left 0 first)
  message(FATAL_ERROR "uninstall: cannot remove ${count} of the installed files (${first} among them); "
    "the record stays in ${RECORD}")
endif()

list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  get_filename_component(name "${folder}" NAME)
  file(GLOB inside "${folder}/*" "${folder}/.*")
  if(name STREQUAL PROJECT AND NOT inside)
    message(STATUS "Removing: ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${RECORD}")
