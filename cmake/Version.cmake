# SPDX-License-Identifier: MIT
# The version from project(VERSION) as a header every program can include:
#   #include "cascadium/version.h"   // cascadium::kProjectVersion
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
  ${PROJECT_BINARY_DIR}/generated/cascadium/version.h @ONLY)
target_include_directories(cascadium_core PUBLIC ${PROJECT_BINARY_DIR}/generated)
