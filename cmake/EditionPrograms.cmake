# SPDX-License-Identifier: MIT
# One program per edition from the same sources, in one line:
#
#   cascadium_add_edition_programs(PREFIX SOURCES source... [LIBRARIES library...]
#                                  [TARGETS variable])
#
# makes PREFIX<edition> for every edition in CASCADIUM_EDITIONS (cascadium-1.4, cascadium-1.3,
# ... for PREFIX cascadium-), each from SOURCES with that edition's profile linked in
# (editions/built_<edition>.cpp, the dots as underscores) and LIBRARIES linked privately. The
# targets made are listed in `variable` when TARGETS names one.
function(cascadium_add_edition_programs prefix)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TARGETS" "SOURCES;LIBRARIES")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "cascadium_add_edition_programs(${prefix}) needs SOURCES")
  endif()
  if(NOT CASCADIUM_EDITIONS)
    message(FATAL_ERROR "cascadium_add_edition_programs(${prefix}): CASCADIUM_EDITIONS is empty")
  endif()
  set(targets)
  foreach(edition IN LISTS CASCADIUM_EDITIONS)
    string(REPLACE "." "_" profile ${edition})
    set(target ${prefix}${edition})
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/editions/built_${profile}.cpp)
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    list(APPEND targets ${target})
  endforeach()
  if(ARG_TARGETS)
    set(${ARG_TARGETS} ${targets} PARENT_SCOPE)
  endif()
endfunction()
