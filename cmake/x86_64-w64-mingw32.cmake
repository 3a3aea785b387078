# SPDX-License-Identifier: MIT
# 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, whose C++ library has
# std::thread and friends), its programs run here under wine by scripts/host-run.sh. long double
# is the x87's 80-bit type, as on Linux, so the extended arithmetic is the hardware's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CASCADIUM_CROSS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CASCADIUM_CROSS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CASCADIUM_CROSS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CASCADIUM_CROSS_TRIPLET}-windres)

# The Windows libraries (SDL2, libpng, giflib) are built from Debian's sources into a prefix in
# the build tree (scripts/windows-libraries.sh); zlib is Debian's libz-mingw-w64-dev. Nothing is
# taken from the build machine's own /usr/include or /usr/lib.
if(NOT CASCADIUM_WINDOWS_PREFIX)
  set(CASCADIUM_WINDOWS_PREFIX ${CMAKE_BINARY_DIR}/windows-libraries)
endif()
set(CMAKE_FIND_ROOT_PATH ${CASCADIUM_WINDOWS_PREFIX} /usr/${CASCADIUM_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One .exe that runs with nothing beside it: the C and C++ runtimes and winpthread inside.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release programs go without their symbols, at about half the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/host-run.sh windows)
