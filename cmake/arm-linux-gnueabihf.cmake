# SPDX-License-Identifier: MIT
# 32-bit ARM with hardware floating point (ARMv7) with Debian's g++-arm-linux-gnueabihf. Its
# long double is a double.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CASCADIUM_CROSS_TRIPLET arm-linux-gnueabihf)
set(CASCADIUM_HOST_NAME armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
