# Every third-party library comes from the distribution's packages. The package config installed
# with the project finds the same ones again (cmake/text_export_spikeConfig.cmake.in).
find_package(harfbuzz CONFIG REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(pugixml CONFIG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED)
# poppler reads glyph origins back from PDF; librsvg draws SVG into cairo surfaces.
find_package(PkgConfig REQUIRED)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo-pdf cairo-ft)
pkg_check_modules(LIBRSVG REQUIRED IMPORTED_TARGET librsvg-2.0 pangocairo pangofc fontconfig)
