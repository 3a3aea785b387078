# SPDX-License-Identifier: MIT
# 64-bit ARM (an ARM desktop, a Raspberry Pi 4 or later) with Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CASCADIUM_CROSS_TRIPLET aarch64-linux-gnu)
set(CASCADIUM_HOST_NAME aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
