// The records and the draw list against one table of (what is read, document, expected dump or
// exact refusal with its line and column).
#include "dump.hpp"

#include <korvane_paint/record.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using korvane_paint::testing::dump;

// A refusal and a dump come back as the same kind of string, which lets one `expected` column
// serve for both. T must be default constructible and have a `dump` overload; a new type needs
// both before it can be given an entry in readers().
template <class T>
std::string read_as(std::string_view document) {
  // The reader is a named local because it is needed twice: to read, and afterwards to give the
  // message of a failed read.
  json_reader::Reader reader(document);
  T value{};
  // The read covers the whole document, not just the first value in it: `{"x": 1, "y": 2}}` holds
  // a complete point, yet its row expects `trailing characters` at column 17, the second brace. On
  // failure `value` may be partly filled, so it is left alone and only the message is returned.
  if (!json_reader::read_document(reader, value)) {
    return reader.error_message();
  }
  return dump(value);
}

// The draw list has its own entry point, which returns a variant instead of filling a value. This
// wrapper turns that into the signature read_as has, so that readers() can hold both kinds side by
// side.
std::string read_list(std::string_view document) {
  auto result = korvane_paint::read_draw_list(document);
  // get_if gives null when the variant holds the operations, so this both tests for a refusal and
  // reaches its message. Only after that test is the std::get below sure to find the vector; on
  // the wrong alternative it would throw.
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&result)) {
    return error->message;
  }
  return dump(std::get<std::vector<korvane_paint::DrawOp>>(result));
}

// Maps the name in a row's `reads` to the function that reads that kind of document. The test
// looks names up with `at`, so a row whose name has no entry here throws std::out_of_range, which
// fails the test and leaves the rows after it unread.
const std::map<std::string, std::function<std::string(std::string_view)>>& readers() {
  // A function-local static is built once, on the first call, and handed out by reference, so the
  // many rows share one map. Naming read_as<T> here is also what instantiates it for each type.
  static const std::map<std::string, std::function<std::string(std::string_view)>> table{
      {"Pos2", read_as<korvane_geom::Pos2>},
      {"Rect", read_as<korvane_geom::Rect>},
      {"Align", read_as<korvane_geom::Align>},
      {"anchor", read_as<korvane_paint::Anchor>},
      {"FontFamily", read_as<korvane_paint::FontFamily>},
      {"Font", read_as<korvane_paint::Font>},
      {"Stroke", read_as<korvane_paint::Stroke>},
      {"Color", read_as<korvane_paint::Color>},
      {"Hash", read_as<korvane_doc::Hash<korvane_paint::ImageMarker>>},
      {"DrawOp", read_as<korvane_paint::DrawOp>},
      {"draw list", read_list},
  };
  return table;
}

// One row of the table. The three views point at string literals or at office_affinity, itself a
// view of one, so they stay valid for the whole run. A view made from a plain literal ends at its
// first zero byte, so a document with a raw zero byte in it would be cut short here.
struct Case {
  // Must match a key of readers() exactly. The value `draw list` has a second use: the text
  // operations test picks its documents by it.
  std::string_view reads;
  std::string_view document;
  // Either the dump or the full refusal, position included. Columns count bytes from 1: in `{"x":
  // 1 "y": 2}` the quote that should have been a comma is byte 9. A fault in a string's content is
  // placed at its closing quote, as with `"1"` ending at column 9 of `{"x": "1", "y": 2}`. Column
  // 0 appears where nothing has been read on the line yet, as in an empty document.
  std::string_view expected;
};

// Shared by four Text rows: keyed form, array form, keys in another order, and an extra unknown
// key. Comparing them with one constant shows that the form and the key order leave no trace in
// the value read.
constexpr std::string_view office_affinity =
    "Text{rect=(0, 0)-(100, 20) anchor=[Min, Center] text=<office affinity> font=14 Proportional "
    "color=[0, 0, 0, 255]}";

// Some rows pin down an order of checks or a limit. A repeated key is refused at the key itself,
// before its value is read, hence column 12 for `{"x": 1, "x": "not read"}`. 1e39 fits a double
// but not a float and becomes inf, while 1e400 fits neither and is refused. A surplus array
// element is reported as trailing characters at that element, a lacking one as an invalid length.
// A new `draw list` row is also run through read_text_ops by a later test.
const Case cases[] = {
    // Pos2: both forms, unknown keys skipped whatever they hold.
    {"Pos2", R"({"y": 2, "x": 1})", "(1, 2)"},
    {"Pos2", R"([1, 2])", "(1, 2)"},
    {"Pos2", R"({"x": 1, "z": {"deep": [1, {"a": [[], {}]}, "s"]}, "y": 2})", "(1, 2)"},
    {"Pos2", R"({"z": [[[null]]], "x": 1, "y": 2})", "(1, 2)"},
    {"Pos2", R"({"X": "ignored", "x": 1, "y": 2})", "(1, 2)"},
    {"Pos2", R"({"\u0078": 1, "y": 2})", "(1, 2)"},
    {"Pos2", R"({"xx": 0, "x" : 1 ,"y":2})", "(1, 2)"},
    {"Pos2", R"({"x": 1, "y": 2, "z": [3]})", "(1, 2)"},
    {"Pos2", R"({"x": 1, "y": 2,})", "trailing comma at line 1 column 17"},
    {"Pos2", R"({"x": 1, "y": 2])", "expected `,` or `}` at line 1 column 16"},
    {"Pos2", R"({"x": 1 "y": 2})", "expected `,` or `}` at line 1 column 9"},
    {"Pos2", R"([1.5e0, -0.0])", "(1.5, -0)"},
    {"Pos2", R"({"x": 1})", "missing field `y` at line 1 column 8"},
    {"Pos2", R"({})", "missing field `x` at line 1 column 2"},
    {"Pos2", R"({"x": 1, "x": 2})", "duplicate field `x` at line 1 column 12"},
    {"Pos2", R"({"x": 1, "x": "not read"})", "duplicate field `x` at line 1 column 12"},
    {"Pos2", R"([1])", "invalid length 1, expected struct Pos2 with 2 elements at line 1 column 3"},
    {"Pos2", R"([])", "invalid length 0, expected struct Pos2 with 2 elements at line 1 column 2"},
    {"Pos2", R"([1, 2, 3])", "trailing characters at line 1 column 8"},
    {"Pos2", R"([1, 2,])", "trailing comma at line 1 column 7"},
    {"Pos2", R"("1, 2")", "invalid type: string \"1, 2\", expected struct Pos2 at line 1 column 6"},
    {"Pos2", R"(null)", "invalid type: null, expected struct Pos2 at line 1 column 4"},
    {"Pos2", R"({"x": "1", "y": 2})",
     "invalid type: string \"1\", expected f32 at line 1 column 9"},
    {"Pos2", R"({"x": 1, 2: 2})", "key must be a string at line 1 column 10"},
    {"Pos2", R"({"x" 1})", "expected `:` at line 1 column 6"},
    {"Pos2", R"({"x": 1, "y": 2)", "EOF while parsing an object at line 1 column 15"},
    {"Pos2", R"({"x": 1, "y": 2}})", "trailing characters at line 1 column 17"},
    {"Pos2", R"({"x": 1, "q": [1 2], "y": 2})", "expected `,` or `]` at line 1 column 18"},

    // Rect: two points.
    {"Rect", R"({"min": {"x": 0, "y": 1}, "max": [2, 3]})", "(0, 1)-(2, 3)"},
    {"Rect", R"([[2, 3], {"y": 1, "x": 0}])", "(2, 3)-(0, 1)"},
    {"Rect", R"({"max": [2, 3]})", "missing field `min` at line 1 column 15"},
    {"Rect", R"([[0, 0]])",
     "invalid length 1, expected struct Rect with 2 elements at line 1 column 8"},
    {"Rect", R"(4)", "invalid type: integer `4`, expected struct Rect at line 1 column 1"},

    // Align: a unit variant, bare or keyed to null.
    {"Align", R"("Center")", "Center"},
    {"Align", R"({"Max": null})", "Max"},
    {"Align", R"( { "Min" : null } )", "Min"},
    {"Align", R"("Left")",
     "unknown variant `Left`, expected one of `Min`, `Center`, `Max` at line 1 column 6"},
    {"Align", R"("center")",
     "unknown variant `center`, expected one of `Min`, `Center`, `Max` at line 1 column 8"},
    {"Align", R"({"Left": null})",
     "unknown variant `Left`, expected one of `Min`, `Center`, `Max` at line 1 column 7"},
    {"Align", R"({"Center": 0})", "invalid type: integer `0`, expected unit at line 1 column 12"},
    {"Align", R"({"Center": []})", "invalid type: sequence, expected unit at line 1 column 12"},
    {"Align", R"({"Center": null, "Min": null})", "expected value at line 1 column 16"},
    {"Align", R"({"Center": null)", "EOF while parsing an object at line 1 column 15"},
    {"Align", R"({})", "expected value at line 1 column 2"},
    {"Align", R"({)", "EOF while parsing a value at line 1 column 1"},
    {"Align", R"({1: null})", "key must be a string at line 1 column 2"},
    {"Align", R"({"Center" null})", "expected `:` at line 1 column 11"},
    {"Align", R"({"Center")", "EOF while parsing an object at line 1 column 9"},
    {"Align", R"(1)", "expected value at line 1 column 1"},
    {"Align", R"(["Min"])", "expected value at line 1 column 1"},
    {"Align", R"(true)", "expected value at line 1 column 1"},
    {"Align", R"(null)", "expected value at line 1 column 1"},
    {"Align", R"()", "EOF while parsing a value at line 1 column 0"},

    // Anchor pair: exactly two alignments.
    {"anchor", R"(["Min", {"Max": null}])", "[Min, Max]"},
    {"anchor", R"(["Min"])", "invalid length 1, expected an array of length 2 at line 1 column 7"},
    {"anchor", R"(["Min", "Max", "Center"])", "trailing characters at line 1 column 16"},
    {"anchor", R"("Min")",
     "invalid type: string \"Min\", expected an array of length 2 at line 1 column 5"},

    // Font families: two unit variants and a newtype variant holding the name.
    {"FontFamily", R"("Proportional")", "Proportional"},
    {"FontFamily", R"({"Monospace": null})", "Monospace"},
    {"FontFamily", R"({"Named": "Roboto"})", "Named(Roboto)"},
    {"FontFamily", R"({"Named": "R\u00f6bot\"o"})",
     "Named(R\xc3\xb6"
     "bot\"o)"},
    {"FontFamily", R"("Named")",
     "invalid type: unit variant, expected newtype variant at line 1 column 7"},
    {"FontFamily", R"({"Named": null})",
     "invalid type: null, expected a string at line 1 column 14"},
    {"FontFamily", R"({"Named": ["Roboto"]})",
     "invalid type: sequence, expected a string at line 1 column 11"},
    {"FontFamily", R"({"Monospace": 0})",
     "invalid type: integer `0`, expected unit at line 1 column 15"},
    {"FontFamily", R"("Serif")",
     "unknown variant `Serif`, expected one of `Proportional`, `Monospace`, `Named` at line 1 "
     "column 7"},
    {"FontFamily", R"({"Named": "Roboto", "Named": "Arial"})",
     "expected value at line 1 column 19"},

    // Font: size and family, either form; sizes keep every float.
    {"Font", R"([14, "Monospace"])", "14 Monospace"},
    {"Font", R"({"family": "Monospace", "size": 14})", "14 Monospace"},
    {"Font", R"({"size": 14.0, "family": {"Named": "Roboto"}})", "14 Named(Roboto)"},
    {"Font", R"({"size": 1e39, "family": "Proportional"})", "inf Proportional"},
    {"Font", R"({"size": -1e39, "family": "Proportional"})", "-inf Proportional"},
    {"Font", R"({"size": -0.0, "family": "Proportional"})", "-0 Proportional"},
    {"Font", R"({"size": 1e400, "family": "Proportional"})",
     "number out of range at line 1 column 14"},
    {"Font", R"({"size": "14", "family": "Proportional"})",
     "invalid type: string \"14\", expected f32 at line 1 column 13"},
    {"Font", R"({"size": 14, "family": "Named"})",
     "invalid type: unit variant, expected newtype variant at line 1 column 30"},
    {"Font", R"({"size": 14})", "missing field `family` at line 1 column 12"},
    {"Font", R"([14])",
     "invalid length 1, expected struct Font with 2 elements at line 1 column 4"},
    {"Font", R"(true)", "invalid type: boolean `true`, expected struct Font at line 1 column 4"},

    // Stroke: width and colour.
    {"Stroke", R"({"color": [1, 2, 3, 4], "width": 1.5})", "1.5 [1, 2, 3, 4]"},
    {"Stroke", R"([0.25, [255, 255, 255, 0]])", "0.25 [255, 255, 255, 0]"},
    {"Stroke", R"({"width": 1})", "missing field `color` at line 1 column 12"},
    {"Stroke", R"([1, [1, 2, 3, 4], 5])", "trailing characters at line 1 column 19"},
    {"Stroke", R"(false)",
     "invalid type: boolean `false`, expected struct Stroke at line 1 column 5"},

    // Colour: four integers from 0 to 255, in the order read.
    {"Color", R"([0, 128, 255, 7])", "[0, 128, 255, 7]"},
    {"Color", R"([256, 0, 0, 0])", "invalid value: integer `256`, expected u8 at line 1 column 4"},
    {"Color", R"([0, -1, 0, 0])", "invalid value: integer `-1`, expected u8 at line 1 column 6"},
    {"Color", R"([255.0, 0, 0, 0])",
     "invalid type: floating point `255.0`, expected u8 at line 1 column 6"},
    {"Color", R"([-0, 0, 0, 0])",
     "invalid type: floating point `-0.0`, expected u8 at line 1 column 3"},
    {"Color", R"([1e2, 0, 0, 0])",
     "invalid type: floating point `100.0`, expected u8 at line 1 column 4"},
    {"Color", R"([0, 0, 0, "255"])",
     "invalid type: string \"255\", expected u8 at line 1 column 15"},
    {"Color", R"([0, 0, 0, null])", "invalid type: null, expected u8 at line 1 column 14"},
    {"Color", R"([1, 2, 3])", "invalid length 3, expected an array of length 4 at line 1 column 9"},
    {"Color", R"([1, 2, 3, 4, 5])", "trailing characters at line 1 column 14"},
    {"Color", R"({"r": 1})", "invalid type: map, expected an array of length 4 at line 1 column 1"},
    {"Color", R"("red")",
     "invalid type: string \"red\", expected an array of length 4 at line 1 column 5"},

    // Hash: 64 hexadecimal digits, escapes applied first.
    {"Hash", R"("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")",
     "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},
    {"Hash", R"("00112233445566778899AABBCCDDEEFF00112233445566778899aAbBcCdDeEfF")",
     "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},
    {"Hash", R"("\u00300112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")",
     "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},
    {"Hash", R"("0112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")",
     "expected 64 hex bytes, received 63 at line 1 column 65"},
    {"Hash", R"("")", "expected 64 hex bytes, received 0 at line 1 column 2"},
    {"Hash", R"("0g112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")",
     "invalid hex character: 'g' at line 1 column 66"},
    {"Hash", R"("00112233445566778899aabbccddeeff00112233445566778899aabbccddee'f")",
     "invalid hex character: '\\'' at line 1 column 66"},
    {"Hash", R"("00112233445566778899aabbccddeeff00112233445566778899aabbccddee\\f")",
     "invalid hex character: '\\\\' at line 1 column 67"},
    {"Hash", R"("00112233445566778899aabbccddeeff00112233445566778899aabbccddee\nf")",
     "invalid hex character: '\\n' at line 1 column 67"},
    {"Hash", R"("00112233445566778899aabbccddeeff00112233445566778899aabbccddee\u0001f")",
     "invalid hex character: '\\u{1}' at line 1 column 71"},
    {"Hash", R"("00112233445566778899aabbccddeeff00112233445566778899aabbccddee\"f")",
     "invalid hex character: '\"' at line 1 column 67"},
    {"Hash", "\"00112233445566778899aabbccddeeff00112233445566778899aabbccddee\xc3\xa9\"",
     "invalid hex character: 0xc3 at line 1 column 66"},
    {"Hash", R"(12)", "invalid type: integer `12`, expected a string at line 1 column 2"},

    // Draw operations: every variant in both forms.
    {"DrawOp",
     R"({"Rect": {"rect": [[0, 0], [10, 5]], "rounding": 2, "fill": [255, 0, 0, 255], "stroke": [1, [0, 0, 0, 255]]}})",
     "Rect{rect=(0, 0)-(10, 5) rounding=2 fill=[255, 0, 0, 255] stroke=1 [0, 0, 0, 255]}"},
    {"DrawOp", R"({"Rect": [[[0, 0], [10, 5]], 2, [255, 0, 0, 255], [1, [0, 0, 0, 255]]]})",
     "Rect{rect=(0, 0)-(10, 5) rounding=2 fill=[255, 0, 0, 255] stroke=1 [0, 0, 0, 255]}"},
    {"DrawOp",
     R"({"LineSegment": {"points": [[0, 0], [3, 4]], "stroke": {"width": 0.5, "color": [1, 2, 3, 4]}}})",
     "LineSegment{points=[(0, 0), (3, 4)] stroke=0.5 [1, 2, 3, 4]}"},
    {"DrawOp", R"({"LineSegment": [[{"x": 0, "y": 0}, [3, 4]], [0.5, [1, 2, 3, 4]]]})",
     "LineSegment{points=[(0, 0), (3, 4)] stroke=0.5 [1, 2, 3, 4]}"},
    {"DrawOp", R"({"Line": {"points": [[0, 0], [1, 1], [2, 0]], "stroke": [1, [0, 0, 0, 255]]}})",
     "Line{points=[(0, 0), (1, 1), (2, 0)] stroke=1 [0, 0, 0, 255]}"},
    {"DrawOp", R"({"Line": [[], [1, [0, 0, 0, 255]]]})", "Line{points=[] stroke=1 [0, 0, 0, 255]}"},
    {"DrawOp",
     R"({"Circle": {"center": [5, 5], "radius": 2.5, "fill": [0, 255, 0, 128], "stroke": [0, [0, 0, 0, 0]]}})",
     "Circle{center=(5, 5) radius=2.5 fill=[0, 255, 0, 128] stroke=0 [0, 0, 0, 0]}"},
    {"DrawOp", R"({"Circle": [[5, 5], 2.5, [0, 255, 0, 128], [0, [0, 0, 0, 0]]]})",
     "Circle{center=(5, 5) radius=2.5 fill=[0, 255, 0, 128] stroke=0 [0, 0, 0, 0]}"},
    {"DrawOp",
     R"({"ConvexPolygon": {"points": [[0, 0], [4, 0], [2, 3]], "fill": [9, 9, 9, 9], "stroke": [1, [0, 0, 0, 255]]}})",
     "ConvexPolygon{points=[(0, 0), (4, 0), (2, 3)] fill=[9, 9, 9, 9] stroke=1 [0, 0, 0, 255]}"},
    {"DrawOp", R"({"ConvexPolygon": [[], [9, 9, 9, 9], [1, [0, 0, 0, 255]]]})",
     "ConvexPolygon{points=[] fill=[9, 9, 9, 9] stroke=1 [0, 0, 0, 255]}"},
    {"DrawOp",
     R"({"Text": {"rect": {"min": {"x": 0, "y": 0}, "max": {"x": 100, "y": 20}}, "anchor": ["Min", "Center"], "text": "office affinity", "font": {"size": 14, "family": "Proportional"}, "color": [0, 0, 0, 255]}})",
     office_affinity},
    {"DrawOp",
     R"({"Text": [[[0, 0], [100, 20]], ["Min", "Center"], "office affinity", [14, "Proportional"], [0, 0, 0, 255]]})",
     office_affinity},
    {"DrawOp",
     R"({"Text": {"color": [0, 0, 0, 255], "font": {"family": "Proportional", "size": 14}, "text": "office affinity", "anchor": ["Min", "Center"], "rect": {"max": {"y": 20, "x": 100}, "min": {"y": 0, "x": 0}}}})",
     office_affinity},
    {"DrawOp",
     R"({"Text": {"id": {"layer": [1, 2, {"z": null}]}, "rect": [[0, 0], [100, 20]], "anchor": ["Min", "Center"], "text": "office affinity", "font": [14, "Proportional"], "color": [0, 0, 0, 255]}})",
     office_affinity},
    {"DrawOp",
     R"({"RotatedText": {"pos": [10, 20], "anchor": ["Center", "Max"], "text": "rotated", "font": [12, {"Named": "Roboto"}], "color": [0, 0, 0, 255], "angle": -1.5707964}})",
     "RotatedText{pos=(10, 20) anchor=[Center, Max] text=<rotated> font=12 Named(Roboto) color=[0, "
     "0, 0, 255] angle=-1.5707964}"},
    {"DrawOp",
     R"({"RotatedText": [[10, 20], ["Center", "Max"], "rotated", [12, {"Named": "Roboto"}], [0, 0, 0, 255], -1.5707964]})",
     "RotatedText{pos=(10, 20) anchor=[Center, Max] text=<rotated> font=12 Named(Roboto) color=[0, "
     "0, 0, 255] angle=-1.5707964}"},
    {"DrawOp",
     R"({"TextWrapped": {"rect": [[0, 0], [180, 100]], "anchor": [{"Min": null}, "Min"], "text": "line one\nline \"two\"", "font": {"size": 12.5, "family": {"Monospace": null}}, "color": [10, 20, 30, 40], "max_width": 180}})",
     "TextWrapped{rect=(0, 0)-(180, 100) anchor=[Min, Min] text=<line one\nline \"two\"> font=12.5 "
     "Monospace color=[10, 20, 30, 40] max_width=180}"},
    {"DrawOp",
     R"({"TextWrapped": [[[0, 0], [180, 100]], ["Min", "Min"], "line one\nline \"two\"", [12.5, "Monospace"], [10, 20, 30, 40], 180]})",
     "TextWrapped{rect=(0, 0)-(180, 100) anchor=[Min, Min] text=<line one\nline \"two\"> font=12.5 "
     "Monospace color=[10, 20, 30, 40] max_width=180}"},
    {"DrawOp",
     R"({"Image": {"rect": [[0, 0], [64, 64]], "hash": "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF"}})",
     "Image{rect=(0, 0)-(64, 64) "
     "hash=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff}"},
    {"DrawOp",
     R"({"Image": [[[0, 0], [64, 64]], "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"]})",
     "Image{rect=(0, 0)-(64, 64) "
     "hash=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff}"},
    {"DrawOp",
     R"({"Text": [[[0, 0], [1, 1]], ["Min", "Min"], "", [14, "Proportional"], [0, 0, 0, 255]]})",
     "Text{rect=(0, 0)-(1, 1) anchor=[Min, Min] text=<> font=14 Proportional color=[0, 0, 0, "
     "255]}"},

    // Draw operations: refusals.
    {"DrawOp",
     R"({"TextWrapped": {"rect": [[0, 0], [1, 1]], "anchor": ["Min", "Min"], "text": "t", "font": [12, "Proportional"], "color": [0, 0, 0, 255]}})",
     "missing field `max_width` at line 1 column 136"},
    {"DrawOp", R"({"Circle": [[5, 5], 2.5, [0, 255, 0, 128]]})",
     "invalid length 3, expected struct variant DrawOp::Circle with 4 elements at line 1 column "
     "42"},
    {"DrawOp", R"({"LineSegment": {"points": [[0, 0]], "stroke": [1, [0, 0, 0, 255]]}})",
     "invalid length 1, expected an array of length 2 at line 1 column 35"},
    {"DrawOp",
     R"({"LineSegment": {"points": [[0, 0], [1, 1], [2, 2]], "stroke": [1, [0, 0, 0, 255]]}})",
     "trailing characters at line 1 column 45"},
    {"DrawOp", R"({"Line": {"points": {"x": 0, "y": 0}, "stroke": [1, [0, 0, 0, 255]]}})",
     "invalid type: map, expected a sequence at line 1 column 21"},
    {"DrawOp", R"("Text")",
     "invalid type: unit variant, expected struct variant at line 1 column 6"},
    {"DrawOp", R"("Texts")",
     "unknown variant `Texts`, expected one of `Rect`, `LineSegment`, `Line`, `Circle`, "
     "`ConvexPolygon`, `Text`, `RotatedText`, `TextWrapped`, `Image` at line 1 column 7"},
    {"DrawOp", R"({"Texts": []})",
     "unknown variant `Texts`, expected one of `Rect`, `LineSegment`, `Line`, `Circle`, "
     "`ConvexPolygon`, `Text`, `RotatedText`, `TextWrapped`, `Image` at line 1 column 8"},
    {"DrawOp", R"({"text": []})",
     "unknown variant `text`, expected one of `Rect`, `LineSegment`, `Line`, `Circle`, "
     "`ConvexPolygon`, `Text`, `RotatedText`, `TextWrapped`, `Image` at line 1 column 7"},
    {"DrawOp", R"({"Line": [[], [1, [0, 0, 0, 255]]], "Rect": []})",
     "expected value at line 1 column 35"},
    {"DrawOp", R"({"Line": [[], [1, [0, 0, 0, 255]]])",
     "EOF while parsing an object at line 1 column 34"},
    {"DrawOp", R"({"Line": 5})",
     "invalid type: integer `5`, expected struct variant DrawOp::Line at line 1 column 10"},
    {"DrawOp", R"({"Line": "points"})",
     "invalid type: string \"points\", expected struct variant DrawOp::Line at line 1 column 17"},
    {"DrawOp", R"({"Line": null})",
     "invalid type: null, expected struct variant DrawOp::Line at line 1 column 13"},
    {"DrawOp", R"({"Line": {"points": [], "points": []}})",
     "duplicate field `points` at line 1 column 32"},
    {"DrawOp", R"({"Image": {"rect": [[0, 0], [1, 1]], "hash": "abc"}})",
     "expected 64 hex bytes, received 3 at line 1 column 50"},
    {"DrawOp", R"({})", "expected value at line 1 column 2"},
    {"DrawOp", R"({5: []})", "key must be a string at line 1 column 2"},
    {"DrawOp", R"({"Line" []})", "expected `:` at line 1 column 9"},
    {"DrawOp", R"(5)", "expected value at line 1 column 1"},
    {"DrawOp", R"([])", "expected value at line 1 column 1"},
    {"DrawOp", R"(null)", "expected value at line 1 column 1"},
    {"DrawOp", R"(false)", "expected value at line 1 column 1"},

    // The draw list: one array, white space around it, nothing after it.
    {"draw list", R"()", "EOF while parsing a value at line 1 column 0"},
    {"draw list", R"([])", "[]"},
    {"draw list", " \t\r\n[ ]\n", "[]"},
    {"draw list", R"({})", "invalid type: map, expected a sequence at line 1 column 1"},
    {"draw list", R"("Text")",
     "invalid type: string \"Text\", expected a sequence at line 1 column 6"},
    {"draw list", R"([] x)", "trailing characters at line 1 column 4"},
    {"draw list", R"([]])", "trailing characters at line 1 column 3"},
    {"draw list", R"([)", "EOF while parsing a list at line 1 column 1"},
    {"draw list", R"([{"Line": [[], [1, [0, 0, 0, 255]]]},])",
     "trailing comma at line 1 column 38"},
    {"draw list", R"([{"Line": [[], [1, [0, 0, 0, 255]]]} {"Line": []}])",
     "expected `,` or `]` at line 1 column 38"},
    {"draw list",
     "[\n  {\"Text\": [[[0, 0], [100, 20]], [\"Min\", \"Center\"], \"office affinity\", [14, "
     "\"Proportional\"], [0, 0, 0, 255]]},\n"
     "  {\"Line\": [[[1, 2]], [1, [0, 0, 0, 255]]]}\n]\n",
     "[Text{rect=(0, 0)-(100, 20) anchor=[Min, Center] text=<office affinity> font=14 Proportional "
     "color=[0, 0, 0, 255]}; "
     "Line{points=[(1, 2)] stroke=1 [0, 0, 0, 255]}]"},
    {"draw list",
     "[\n  {\"Line\": [[], [1, [0, 0, 0, 255]]]},\n  {\"Circle\": {\"center\": [0, 0],\n    "
     "\"radius\": \"big\"}}\n]",
     "invalid type: string \"big\", expected f32 at line 4 column 19"},
    // A string where a number belongs is quoted in the tool's debug form, a soft hyphen escaped.
    {"draw list",
     "[{\"Text\": [[[0, 0], [1, 1]], [\"Min\", \"Min\"], \"a\", [10, \"Proportional\"],\n"
     "  [0, \"1\\\"4\\\\\u00ad\\n\\u0007'\", 0, 255]]}]",
     "invalid type: string \"1\\\"4\\\\\\u{ad}\\n\\u{7}'\", expected u8 at line 2 column 25"},
    {"draw list",
     "[{\"Text\": [[[0, 0], [1, 1]], [\"Min\", \"Min\"], \"a\",\n"
     "  [\"1\\\"4\\\\\u00ad\\n\\u0007'\", \"Proportional\"], [0, 0, 0, 255]]}]",
     "invalid type: string \"1\\\"4\\\\\\u{ad}\\n\\u{7}'\", expected f32 at line 2 column 22"},
    {"draw list", "[\n  {\"Line\": [[], [1, [0, 0, 0, 255]]]},\n  \"Line\"\n]",
     "invalid type: unit variant, expected struct variant at line 3 column 8"},
    {"draw list", "[\n  {\"Line\": [[], [1, [0, 0, 0, 255]]]}\n",
     "EOF while parsing a list at line 3 column 0"},
    {"draw list",
     "[{\"Text\": [[[0, 0], [1, 1]], [\"Min\", \"Min\"], \"a\nb\", [1, \"Proportional\"], [0, 0, "
     "0, 0]]}]",
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
};

TEST(Records, ReadAndRefuseAsTheTableSays) {
  // EXPECT, not ASSERT, is used in the loop, so one mismatch does not hide those in later rows.
  for (const Case& c : cases) {
    // The check below is a single source line for every row, so its own location would not tell
    // which row failed. The trace adds the kind and the document to the failure message.
    SCOPED_TRACE(std::string(c.reads) + " of: " + std::string(c.document));
    EXPECT_EQ(readers().at(std::string(c.reads))(c.document), c.expected);
  }
}

// A line operation stands between two text operations of different kinds, so an operation that was
// dropped, moved or grouped by kind would show up in the indexes checked below.
TEST(Records, DrawListKeepsDocumentOrderAndOwnsItsText) {
  const std::string document =
      R"([{"Text": [[[0, 0], [1, 1]], ["Min", "Min"], "first", [10, {"Named": "Roboto"}], [0, 0, 0, 255]]},)"
      R"( {"Line": [[], [1, [0, 0, 0, 255]]]},)"
      R"( {"TextWrapped": [[[0, 0], [1, 1]], ["Min", "Min"], "third", [12, "Monospace"], [0, 0, 0, 255], 180]}])";
  auto result = korvane_paint::read_draw_list(document);
  // `ops` refers into `result`, which therefore has to stay alive to the end of the test. Were the
  // document refused, std::get would throw and the test would fail here.
  const auto& ops = std::get<std::vector<korvane_paint::DrawOp>>(result);
  // ASSERT, because the lines below index up to ops[2] and must not run on a shorter vector.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].index(), 5u);
  EXPECT_EQ(ops[1].index(), 2u);
  EXPECT_EQ(ops[2].index(), 7u);
  const auto& first = std::get<korvane_paint::ops::Text>(ops[0]);
  EXPECT_EQ(first.text, "first");
  EXPECT_EQ(first.font.size, 10.0F);
  // Must come before the comparison of the two names: if both were null they would compare equal,
  // and the check for sharing would pass without a name to share.
  ASSERT_NE(first.font.family.shared_name(), nullptr);
  const auto copy = first.font;  // copies share the family name
  // This compares the pointers and not the letters, so a copy that allocated its own "Roboto"
  // would fail although it reads the same.
  EXPECT_EQ(copy.family.shared_name(), first.font.family.shared_name());
  EXPECT_EQ(std::get<korvane_paint::ops::TextWrapped>(ops[2]).max_width, 180.0F);
}

// What read_text_ops must give: read_draw_list's message, or its text operations alone.
std::string text_ops_of_draw_list(std::string_view document) {
  // The full list is read before anything is filtered, so a fault in a Circle or an Image refuses
  // the document here too. That makes this a strict yardstick: a text reader that skipped over
  // other operations without checking them would give a different string.
  auto result = korvane_paint::read_draw_list(document);
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&result)) {
    return error->message;
  }
  std::vector<korvane_paint::DrawOp> text_ops;
  // The reference is not const so that the wanted operations can be moved out. `result` is local
  // and is not looked at again afterwards.
  for (korvane_paint::DrawOp& op : std::get<std::vector<korvane_paint::DrawOp>>(result)) {
    // Indexes 5 to 7 are Text, RotatedText and TextWrapped, which lie next to each other in
    // DrawOp. An alternative added before them or between them shifts the range, and this test has
    // to follow.
    if (op.index() >= 5 && op.index() <= 7) {
      text_ops.push_back(std::move(op));
    }
  }
  return dump(text_ops);
}

// Shares its name with the function under test. The call inside is qualified, which keeps it from
// calling itself, while the unqualified calls in the tests below reach this wrapper.
std::string read_text_ops(std::string_view document) {
  auto result = korvane_paint::read_text_ops(document);
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&result)) {
    return error->message;
  }
  // The entries are turned back into DrawOp so that the same `dump` describes both readers'
  // results and the strings can be compared directly. The op_index of each entry is dropped here;
  // it is checked separately.
  std::vector<korvane_paint::DrawOp> ops;
  for (korvane_paint::TextOpEntry& entry :
       std::get<std::vector<korvane_paint::TextOpEntry>>(result)) {
    // The lambda takes whichever text type the entry holds, and emplace_back builds the DrawOp
    // from it. A text type that is not an alternative of DrawOp would fail to compile here.
    std::visit([&ops](auto& text_op) { ops.emplace_back(std::move(text_op)); }, entry.op);
  }
  return dump(ops);
}

// read_text_ops on several threads, described with each operation's place.
std::string read_text_ops_on(std::string_view document, std::size_t jobs) {
  // Shares far smaller than the program's, so that a small document is cut into several.
  auto result = korvane_paint::read_text_ops(document, jobs, 4096);
  // A refusal is returned bare, with no places before it, so for a bad document only the message
  // and its position are compared.
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&result)) {
    return error->message;
  }
  std::string places;
  std::vector<korvane_paint::DrawOp> ops;
  for (korvane_paint::TextOpEntry& entry :
       std::get<std::vector<korvane_paint::TextOpEntry>>(result)) {
    // The places go in front of the dump, so two results are equal only if the operations and
    // their positions in the list both agree. Two entries at places 2 and 3 give `2 3 ` followed
    // by the dump.
    places += std::to_string(entry.op_index) + " ";
    std::visit([&ops](auto& text_op) { ops.emplace_back(std::move(text_op)); }, entry.op);
  }
  return places + dump(ops);
}

// A draw list of many operations, its labels holding commas and operations' names.
std::string large_draw_list() {
  // Each round of the loop writes four operations: Rect, LineSegment, Text, Text. Round i
  // therefore has its texts at places 4i+2 and 4i+3. The separators differ on purpose of coverage:
  // comma and newline after the first, second and fourth, comma and space between the two texts.
  // The labels hold pieces such as `{\"Rect\":{` that look like the start of an operation but lie
  // inside a string, so a cut made there would change the result.
  std::string document = "[\n";
  for (int i = 0; i < 200; ++i) {
    document +=
        R"({"Rect":{"rect":{"min":{"x":0.0,"y":0.0},"max":{"x":1.0,"y":1.0}},"rounding":0.0,)"
        R"("fill":[1,2,3,4],"stroke":{"width":0.5,"color":[0,0,0,255]}}},)"
        "\n"
        R"({"LineSegment":{"points":[{"x":10.0,"y":10.0},{"x":10.0,"y":831.0}],)"
        R"("stroke":{"width":0.25,"color":[0,0,0,255]}}},)"
        "\n"
        R"({"Text":{"rect":{"min":{"x":0,"y":0},"max":{"x":1,"y":1}},"anchor":["Min","Min"],)"
        R"("text":"label )" +
        std::to_string(i) +
        R"( , {\"Rect\":{ \u00e9 },\n{\"Text\":{","font":[10,{"Named":"Roboto"}],)"
        R"("color":[0,0,0,255]}}, {"Text":{"rect":{"min":{"x":0,"y":0},"max":{"x":1,"y":1}},)"
        R"("anchor":["Min","Min"],"text":", {\"Line\":{","font":[9,"Monospace"],)"
        R"("color":[0,0,0,255]}})";
    // The last round, i = 199, gets a newline without a comma, since a trailing comma would be
    // refused. The text then ends in a newline and the closing bracket, two characters that the
    // test below relies on when it cuts the end off.
    document += i + 1 < 200 ? ",\n" : "\n";
  }
  return document + "]";
}

TEST(Records, TextOpsReadInSharesAreTheSameAsReadWhole) {
  const std::string document = large_draw_list();
  // Eight jobs with shares of 4096 bytes need more than 32768 bytes to have a full share each.
  // Should the document ever shrink below that, the test stops here instead of quietly comparing
  // less divided reads.
  ASSERT_GT(document.size(), std::size_t{8} * 4096);
  // Finds the first rounding at or after the halfway point. The text searched for is 14 characters
  // long, which is the 14 passed to `replace` below; the two numbers have to change together.
  const std::size_t middle = document.find("\"rounding\":0.0", document.size() / 2);
  // One round is much shorter than 2000 characters, so a rounding is sure to be found in the tail.
  // Without a match, find would give npos and the replace below would throw.
  const std::size_t late = document.find("\"rounding\":0.0", document.size() - 2000);
  // Each entry is a name for the failure message and a document made by one change to the large
  // list. Dropping the last character leaves the list open; dropping two takes the newline and
  // bracket away so that a comma can be put before them; replacing the first character turns the
  // list into something that starts like an object.
  const std::vector<std::pair<std::string, std::string>> documents{
      {"whole", document},
      {"a bad number in the middle", std::string(document).replace(middle, 14, "\"rounding\":0.x")},
      {"a bad number in the last share",
       std::string(document).replace(late, 14, "\"rounding\":[]")},
      {"left open", document.substr(0, document.size() - 1)},
      {"a trailing comma", document.substr(0, document.size() - 2) + ",\n]"},
      {"something after the list", document + " []"},
      {"not a list", "{" + document.substr(1)},
      {"operations nested in an unknown key",
       [document] {
         std::string nested = document;
         const std::string_view at = R"({"LineSegment":{)";
         // The search goes on from i + 1, past the match just handled. The inserted text does not
         // itself contain the searched one, so the loop meets each LineSegment once and ends.
         for (std::size_t i = nested.find(at); i != std::string::npos; i = nested.find(at, i + 1)) {
           // The insertion lands just inside the opening brace, and its own comma leads on to
           // `points`. Under the unknown key stand unescaped `{"Rect":{}}` and `{"Text":{}}`,
           // which only their depth tells apart from real operations. Taken for real ones they
           // would shift the places or be refused for missing fields.
           nested.insert(i + at.size(), R"("extra":[0,{"Rect":{}},{"Text":{}}],)");
         }
         return nested;
       }()},
  };
  for (const auto& [name, text] : documents) {
    // One job gives the result the others are measured against, be it a dump or a refusal.
    const std::string whole = read_text_ops_on(text, 1);
    for (const std::size_t jobs : {2U, 3U, 8U}) {
      // For the damaged documents this compares line and column too, so a fault met in a later
      // share must still be placed from the start of the whole document. Likewise the places of
      // the operations must count those in earlier shares.
      EXPECT_EQ(read_text_ops_on(text, jobs), whole) << name << ", " << jobs << " jobs";
    }
  }
  // Ties the comparison to a known answer, as equal results could still be equally wrong. The
  // first two rounds have texts at 2, 3, 6 and 7, the third starts its own at 10, and `2 3 6 7 10`
  // is exactly ten characters.
  EXPECT_EQ(read_text_ops_on(document, 1).substr(0, 10), "2 3 6 7 10");
}

TEST(Records, TextOpsAreTheDrawListsTextOperationsWithTheSameRefusals) {
  // Owned strings and not views, because documents are also joined together and read from files
  // below.
  std::vector<std::string> documents;
  for (const Case& c : cases) {
    // Only these rows hold whole lists; the others are single values, which are read by other
    // functions.
    if (c.reads == "draw list") {
      documents.emplace_back(c.document);
    }
  }
  // Every variant in both forms, then a fault in a later operation that is not text.
  const std::string every_variant =
      R"([{"Rect": [[[0, 0], [1, 1]], 2, [1, 2, 3, 4], [1, [0, 0, 0, 255]]]},)"
      R"( {"Text": {"rect": {"min": {"x": 0, "y": 0}, "max": [1, 1]}, "anchor": ["Min", {"Max": null}],)"
      R"( "text": "first \u00e9", "font": [10, {"Named": "Roboto"}], "color": [0, 0, 0, 255]}},)"
      R"( {"LineSegment": {"points": [[0, 0], [1, 1]], "stroke": {"width": 1, "color": [0, 0, 0, 255]}}},)"
      R"( {"Line": [[], [1, [0, 0, 0, 255]]]},)"
      R"( {"RotatedText": [[5, 6], ["Center", "Min"], "second", [11, "Proportional"], [1, 1, 1, 1], 90]},)"
      R"( {"Circle": [[0, 0], 3, [1, 2, 3, 4], [1, [0, 0, 0, 255]]]},)"
      R"( {"ConvexPolygon": [[[0, 0], [1, 0], [0, 1]], [1, 2, 3, 4], [1, [0, 0, 0, 255]]]},)"
      R"( {"TextWrapped": [[[0, 0], [1, 1]], ["Min", "Min"], "third", [12, "Monospace"], [0, 0, 0, 255], 180]},)"
      R"( {"Image": [[[0, 0], [1, 1]], ")" +
      std::string(64, 'a') + R"("]})";
  // every_variant is kept without its closing bracket so that each case can add its own ending.
  // This one closes it properly and is the accepted document among them.
  documents.push_back(every_variant + "]");
  // From here on the fault comes after three good text operations, so a reader that returned what
  // it had found so far would be caught. This one has 256 as a colour part; those that follow have
  // a hash of two digits, a line without points, a rectangle without its stroke, an unknown name,
  // text after the list, and no end at all.
  documents.push_back(every_variant +
                      R"(, {"Circle": [[0, 0], 3, [1, 2, 3, 256], [1, [0, 0, 0, 255]]]}])");
  documents.push_back(every_variant + R"(, {"Image": [[[0, 0], [1, 1]], "ab"]}])");
  documents.push_back(every_variant + R"(, {"Line": {"stroke": [1, [0, 0, 0, 255]]}}])");
  documents.push_back(every_variant + R"(, {"Rect": [[[0, 0], [1, 1]], 2, [1, 2, 3, 4]]}])");
  documents.push_back(every_variant + R"(, {"Polygon": []}])");
  documents.push_back(every_variant + "] x");
  documents.push_back(every_variant);
  // These documents need no expected text: good or bad, both readers have to say the same about
  // each. The directory is not searched in depth, its order is unspecified, and if it does not
  // exist the iterator throws and the test fails.
  for (const auto& entry : std::filesystem::directory_iterator(KORVANE_PAINT_FUZZ_CORPUS)) {
    // Binary mode keeps the bytes as they are. Translated line ends would make the document under
    // test differ from the one stored.
    std::ifstream file(entry.path(), std::ios::binary);
    documents.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    // Compares two readers with each other, so a mistake common to both would pass. The
    // written-out dump after the loop covers that for one document.
    EXPECT_EQ(read_text_ops(document), text_ops_of_draw_list(document));
  }
  EXPECT_EQ(read_text_ops(every_variant + "]"),
            "[Text{rect=(0, 0)-(1, 1) anchor=[Min, Max] text=<first \xc3\xa9> font=10 "
            "Named(Roboto) color=[0, 0, 0, 255]}; RotatedText{pos=(5, 6) anchor=[Center, Min] "
            "text=<second> font=11 Proportional color=[1, 1, 1, 1] angle=90}; "
            "TextWrapped{rect=(0, 0)-(1, 1) anchor=[Min, Min] text=<third> font=12 Monospace "
            "color=[0, 0, 0, 255] max_width=180}]");
  // Each keeps its place among all the operations, so a label can say where it came from.
  const auto entries = korvane_paint::read_text_ops(every_variant + "]");
  std::vector<std::size_t> op_indexes;
  for (const korvane_paint::TextOpEntry& entry :
       std::get<std::vector<korvane_paint::TextOpEntry>>(entries)) {
    op_indexes.push_back(entry.op_index);
  }
  // Counting from 0 over all nine operations, Text is 1, RotatedText 4 and TextWrapped 7. The
  // parentheses around the vector are needed: the preprocessor would otherwise split the macro's
  // arguments at the commas between the braces.
  EXPECT_EQ(op_indexes, (std::vector<std::size_t>{1, 4, 7}));
}

// A skip that called itself once per level could exhaust the stack at this depth, so this guards
// the way unknown values are passed over. Rewriting that as plain recursion may pass the small
// rows of the table and still crash here.
TEST(Records, SkipsAnUnknownKeyNestedAHundredThousandLevels) {
  constexpr std::size_t depth = 100'000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  const std::string document =
      R"([{"Line": {"extra": )" + nested + R"(, "points": [], "stroke": [1, [0, 0, 0, 255]]}}])";
  // The known keys come after the nested value, so the read succeeds only if the skip ends exactly
  // behind the last of the 100,000 closing brackets.
  EXPECT_EQ(read_list(document), "[Line{points=[] stroke=1 [0, 0, 0, 255]}]");
  const std::string unclosed = R"([{"Line": {"extra": )" + std::string(depth, '[');
  // The text before the nesting is 20 characters long, and 20 + 100,000 gives column 100020, the
  // last bracket read. The message names a list and not an object because the innermost open value
  // is an array.
  EXPECT_EQ(read_list(unclosed), "EOF while parsing a list at line 1 column 100020");
}

}  // namespace
