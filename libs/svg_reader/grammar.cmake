# The value grammars of the SVG reader (CSS, transforms, path data, lengths, colours), kept apart
# from the tree and text layout so that they can be read and tested on their own.
set(SVG_READER_GRAMMAR_SOURCES
  src/css/ancestor_filter.cpp
  src/css/cascade.cpp
  src/css/properties.cpp
  src/css/rule_index.cpp
  src/css/scanner.cpp
  src/css/selector.cpp
  src/css/selector_match.cpp
  src/css/stylesheet.cpp
  src/values/arc.cpp
  src/values/color.cpp
  src/values/dash_array.cpp
  src/values/font.cpp
  src/values/length.cpp
  src/values/number.cpp
  src/values/path_parser.cpp
  src/values/shapes.cpp
  src/values/transform_parser.cpp
)
set(SVG_READER_GRAMMAR_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/css_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/color_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/font_values_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/path_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/values_test.cpp
)
