# SPDX-License-Identifier: MIT
# Shared by the Debian cross toolchains: the compiler named by CASCADIUM_CROSS_TRIPLET, the
# target's libraries from Debian's multiarch packages (/usr/lib/TRIPLET), and the programs run on
# their emulated host by scripts/host-run.sh, so that test discovery and ctest work as natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CASCADIUM_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CASCADIUM_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CASCADIUM_CROSS_TRIPLET})

# Libraries and packages only from the target's sysroot and its multiarch folders; programs
# (pkg-config and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CASCADIUM_CROSS_TRIPLET} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/host-run.sh ${CASCADIUM_HOST_NAME})
