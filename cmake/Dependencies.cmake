# Every third-party library comes from the distribution's packages. The package config installed
# with the project finds the same ones again (cmake/text_export_spikeConfig.cmake.in).
find_package(harfbuzz CONFIG REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(pugixml CONFIG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED)
