# WebAssembly with Debian's emscripten, the programs run under node by scripts/host-run.sh.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emscripten finds the JavaScript modules its linker runs (acorn) only through
# NODE_PATH, at configure time and at every link.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

set(CASCADIUM_HOST_NAME wasm)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/host-run.sh ${CASCADIUM_HOST_NAME})
