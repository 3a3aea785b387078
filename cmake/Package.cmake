# SPDX-License-Identifier: MIT
# The Debian package, made by `cpack -G DEB` in the build folder: what `cmake --install` puts
# under /usr, stripped, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cascadium)
set(CPACK_PACKAGE_VENDOR "the Cascadium developers")
set(CPACK_PACKAGE_CONTACT "the Cascadium developers <cascadium@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.org/cascadium/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "glowing particle cascade, a port of a 1990s VGA demo")
set(CPACK_PACKAGE_DESCRIPTION "\
A glowing cascade of particles pours from a spout near the top of a framed
window on a 320 x 200, 256-colour screen: every particle leaves a bright mark
in an off-screen image, and the image is blurred and faded in place every
frame, so the marks become luminous trails that fall, spread and die away in
a palette of cold blues.
.
The package holds the demo's four editions (cascadium-1.4, cascadium-1.3,
cascadium-1.2 and cascadium-early), each a program with a window of its own,
and cascadium-capture, which runs any edition headless on a virtual clock and
writes its pictures, animations and memory, so runs can be compared byte for
byte.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian's changelog for the package, compressed as the policy asks. It and the lintian
# overrides belong to the package alone, so cmake/DebianLayout.cmake adds them to its staging
# tree rather than `cmake --install` putting them under every prefix.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
          > ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  DEPENDS packaging/changelog.Debian)
add_custom_target(cascadium_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
set(CPACK_CASCADIUM_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
set(CPACK_CASCADIUM_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianLayout.cmake)
set(CPACK_CASCADIUM_EDITIONS ${CASCADIUM_EDITIONS})
set(CPACK_CASCADIUM_STRIP ${CMAKE_STRIP})

include(CPack)

# Built, unpacked and run by the suite; sanitized programs would need their runtime, so only
# the ordinary build is packaged.
if(BUILD_TESTING AND CASCADIUM_WINDOW AND NOT CASCADIUM_SANITIZE)
  add_test(NAME DebianPackage
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/package.sh ${PROJECT_BINARY_DIR}
            ${PROJECT_VERSION} ${CASCADIUM_EDITIONS})
  # Both install from this build and write its install_manifest.txt.
  set_tests_properties(DebianPackage PROPERTIES SKIP_RETURN_CODE 77 LABELS "host;install" TIMEOUT 300
    RESOURCE_LOCK cascadium_install)
endif()
