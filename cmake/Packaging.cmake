# `cmake --install` lays out headers, static libraries and a package config, so that an outside
# project can find_package(text_export_spike CONFIG) and link text_export_spike::text_export_spike.
include(CMakePackageConfigHelpers)
set(SPIKE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/text_export_spike")
install(EXPORT text_export_spike-targets NAMESPACE text_export_spike::
        DESTINATION "${SPIKE_CONFIG_DIR}")
configure_package_config_file(cmake/text_export_spikeConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfig.cmake"
  INSTALL_DESTINATION "${SPIKE_CONFIG_DIR}")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/text_export_spikeConfigVersion.cmake"
        DESTINATION "${SPIKE_CONFIG_DIR}")
if(ROBOTO_LICENSE_PATH)
  install(FILES "${ROBOTO_LICENSE_PATH}" DESTINATION "${CMAKE_INSTALL_BINDIR}"
          RENAME Roboto-LICENSE.txt)
endif()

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
