# `cmake --install` lays out two components: "runtime" (the programs, the recorded scene, the
# README with its docs/ and the font's licence) and "development" (headers, static libraries and
# a package config, so that an outside project can find_package(text_export_spike CONFIG) and link
# text_export_spike::text_export_spike). `cmake --install build --strip` strips the programs;
# `cpack -G DEB` in the build tree packs the runtime component, stripped, as a Debian package.
include(CMakePackageConfigHelpers)
set(SPIKE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/text_export_spike")
install(EXPORT text_export_spike-targets NAMESPACE text_export_spike::
        DESTINATION "${SPIKE_CONFIG_DIR}" COMPONENT development)
configure_package_config_file(cmake/text_export_spikeConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfig.cmake"
  INSTALL_DESTINATION "${SPIKE_CONFIG_DIR}")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfigVersion.cmake"
        DESTINATION "${SPIKE_CONFIG_DIR}" COMPONENT development)

# The README links its docs/ folder, which lies beside it installed as in the source tree.
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT runtime)
install(DIRECTORY docs DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT runtime)
if(ROBOTO_LICENSE_PATH)
  install(FILES "${ROBOTO_LICENSE_PATH}" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
          RENAME Roboto-LICENSE.txt COMPONENT runtime)
endif()

set(SPIKE_PACKAGE_CONTACT "text-export-spike maintainers <maintainers@text-export-spike.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME text-export-spike)
set(CPACK_PACKAGE_CONTACT "${SPIKE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "How far SVG readers drift from the on-screen layout of exported text")
set(CPACK_PACKAGE_DESCRIPTION
    "text-export-audit lays out every label of a draw list as it is drawn on screen, exports each \
row as a one-line SVG document embedding the same font, reads the document back with SVG \
readers (a built-in one, Chromium, Firefox) and reports how far they drift, character by \
character. debug_row does the same for the recorded scene's labels.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME text-export-spike)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link, as dpkg-shlibdeps finds them; the browsers are optional readers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium, firefox-esr")
include(CPack)

if(SPIKE_TESTS)
  set(_consumer_flags "")
  set(_consumer_link_flags "")
  if(SPIKE_SANITIZE)
    set(_consumer_flags "-fsanitize=address,undefined")
    set(_consumer_link_flags "-fsanitize=address,undefined")
  endif()
  add_test(NAME install_consumer
    COMMAND "${CMAKE_COMMAND}" -D "BUILD_DIR=${CMAKE_BINARY_DIR}"
      -D "SOURCE=${CMAKE_SOURCE_DIR}/tests/install_consumer"
      -D "WORK=${CMAKE_BINARY_DIR}/install_consumer"
      -D "CXX=${CMAKE_CXX_COMPILER}" -D "CXX_FLAGS=${_consumer_flags}"
      -D "LINKER_FLAGS=${_consumer_link_flags}"
      -P "${CMAKE_SOURCE_DIR}/cmake/InstallConsumerTest.cmake")
  set_tests_properties(install_consumer PROPERTIES LABELS install)
endif()
