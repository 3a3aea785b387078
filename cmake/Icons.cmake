# SPDX-License-Identifier: MIT
# The icons, made at build time from each edition's own picture after 300 frames from 10:00,
# overlay off: the capture tool draws it at five times the display's 4:3 shape, and
# cascadium-icon cuts the square around the window out of it and reduces that to each size.
# The hicolor sizes are installed (cmake/Install.cmake); the 64 x 64 one is also compiled into
# its program, which gives it to its window.

# The window programs of a cross build, whose capture tool cannot run here, go without.
if(CMAKE_CROSSCOMPILING)
  if(CASCADIUM_WINDOW)
    set(icon_source ${PROJECT_BINARY_DIR}/icons/window_icon_none.cpp)
    file(WRITE ${icon_source} "// A cross build's programs have no icon.
#include \"hosts/sdl/window_icon.h\"

std::span<const uint8_t> cascadium::BuiltWindowIcon() {
  return {};
}
")
    foreach(edition ${CASCADIUM_EDITIONS})
      target_sources(cascadium-${edition} PRIVATE ${icon_source})
    endforeach()
  endif()
  return()
endif()

# The icon cutter runs at build time only and is not installed.
add_library(cascadium_icon_lib STATIC tools/icon/icon.cpp)
target_link_libraries(cascadium_icon_lib PUBLIC cascadium_capture_lib)
add_executable(cascadium-icon tools/icon/main.cpp)
target_link_libraries(cascadium-icon PRIVATE cascadium_icon_lib)
if(BUILD_TESTING)
  target_link_libraries(cascadium_test_support INTERFACE cascadium_icon_lib)
endif()

set(CASCADIUM_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(CASCADIUM_WINDOW_ICON_SIZE 64)

if(CASCADIUM_WINDOW)
  set(icon_sizes 16 22 24 32 48 64 128 256)
  set(icons)
  foreach(edition ${CASCADIUM_EDITIONS})
    set(picture ${CASCADIUM_ICON_DIR}/picture-${edition}.png)
    # Ninja makes an output's folder itself; Make does not, and the capture tool writes only
    # into a folder that is there.
    add_custom_command(OUTPUT ${picture}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CASCADIUM_ICON_DIR}
      COMMAND cascadium-capture --clock 36000 --frames 300 --edition ${edition}
              --png ${picture} --scale 5
      DEPENDS cascadium-capture
      COMMENT "Drawing the picture for the ${edition} icon")
    foreach(size ${icon_sizes})
      set(apps ${CASCADIUM_ICON_DIR}/hicolor/${size}x${size}/apps)
      set(icon ${apps}/cascadium-${edition}.png)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${apps}
        COMMAND cascadium-icon ${edition} ${picture} ${size} ${icon}
        DEPENDS cascadium-icon ${picture}
        COMMENT "Making the ${size} x ${size} icon of cascadium-${edition}")
      list(APPEND icons ${icon})
    endforeach()

    set(size ${CASCADIUM_WINDOW_ICON_SIZE})
    set(window_icon ${CASCADIUM_ICON_DIR}/hicolor/${size}x${size}/apps/cascadium-${edition}.png)
    set(icon_source ${CASCADIUM_ICON_DIR}/window_icon_${edition}.cpp)
    add_custom_command(OUTPUT ${icon_source}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${window_icon} -DOUTPUT=${icon_source}
              -DEDITION=${edition} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedIcon.cmake
      DEPENDS ${window_icon} ${PROJECT_SOURCE_DIR}/cmake/EmbedIcon.cmake
      COMMENT "Compiling the ${size} x ${size} icon into cascadium-${edition}")
    target_sources(cascadium-${edition} PRIVATE ${icon_source})
  endforeach()
  add_custom_target(cascadium_icons ALL DEPENDS ${icons})

  # The window tests hold each window's icon against the file it was made from.
  if(BUILD_TESTING)
    set(size ${CASCADIUM_WINDOW_ICON_SIZE})
    target_compile_definitions(cascadium_test_support INTERFACE
      CASCADIUM_WINDOW_ICON_DIR="${CASCADIUM_ICON_DIR}/hicolor/${size}x${size}/apps")
  endif()
endif()
