# SPDX-License-Identifier: MIT
# cmake -DINPUT=PNG -DOUTPUT=CPP -DEDITION=NAME -P EmbedIcon.cmake
# Writes a source file whose BuiltWindowIcon() gives the bytes of the PNG file INPUT.
file(READ ${INPUT} digits HEX)
string(LENGTH "${digits}" length)
math(EXPR count "${length} / 2")
# Sixteen bytes a line.
set(lines "")
foreach(start RANGE 0 ${length} 32)
  if(start LESS length)
    string(SUBSTRING "${digits}" ${start} 32 chunk)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " chunk "${chunk}")
    string(STRIP "${chunk}" chunk)
    string(APPEND lines "    ${chunk}\n")
  endif()
endforeach()
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.new
"// Made by the build from the ${EDITION} edition's 64 x 64 icon, ${name}.
#include \"hosts/sdl/window_icon.h\"

namespace cascadium {
namespace {

constexpr uint8_t kIconPng[${count}] = {
${lines}};

}  // namespace

std::span<const uint8_t> BuiltWindowIcon() {
  return kIconPng;
}

}  // namespace cascadium
")
file(RENAME ${OUTPUT}.new ${OUTPUT})
