# Toolchain for WebAssembly with Debian's emscripten. Its tools are JavaScript programs that
# look for their libraries (acorn) in Debian's node folder, so every compile and link is run
# with NODE_PATH naming it, however the build is started.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# Programs built for node (preset wasm) are run by scripts/host-run.sh, for test discovery and
# ctest as by hand.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/host-run.sh wasm)
