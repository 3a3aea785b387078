# SPDX-License-Identifier: MIT
# Toolchain for WebAssembly with Debian's emscripten. Its tools are JavaScript programs that
# look for their libraries (acorn) in Debian's node folder, so every compile and link is run
# with NODE_PATH naming it, however the build is started.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# WebAssembly's 128-bit SIMD, which every current browser and node has: the loops the compiler
# vectorises on x86 (the kernel's gathering of old terms, the block copies) become vector code
# here too, at about twice the speed.
set(CMAKE_CXX_FLAGS_INIT "-msimd128")

# Programs built for node (preset wasm) are run by scripts/host-run.sh, for test discovery and
# ctest as by hand.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/host-run.sh wasm)
