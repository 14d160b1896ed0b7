// Property values after the cascade and inheritance: units, keywords, shorthands, inherit and
// initial, and invalid values ignored.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "css/stylesheet.hpp"
#include "document/style.hpp"

namespace svg_reader {
namespace {

/// The computed style of the element with id "t", its ancestors' styles computed on the way
/// down from the root as the tree builder does.
ComputedStyle style_of_target(const std::string& body) {
  const std::string document = "<svg>" + body + "</svg>";
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_buffer(document.data(), document.size()));
  // The rules of all style elements are gathered before any style is computed, so a sheet applies
  // wherever it stands in the document.
  css::StyleSheet sheet;
  for (const auto& style : xml.select_nodes("//style")) {
    sheet.add(style.node().child_value());
  }
  // If no element matches, the node is null. EXPECT_TRUE records that but doesn't stop, since a
  // fatal assertion can't be used in a function that returns a value; the walk below then finds
  // nothing and the initial style comes back.
  const pugi::xml_node target = xml.find_node(
      [](const pugi::xml_node& node) { return std::string(node.attribute("id").value()) == "t"; });
  EXPECT_TRUE(target);
  std::vector<pugi::xml_node> path;
  // The walk up ends at the document node, which is not an element, so the svg root is included.
  // Inserting at the front puts the root first.
  for (pugi::xml_node node = target; node.type() == pugi::node_element; node = node.parent()) {
    path.insert(path.begin(), node);
  }
  Options options;
  // This size is what the root starts from and what `initial` returns to. The cases rely on 10.
  options.font_size = 10;
  ComputedStyle style = initial_style(options);
  for (const pugi::xml_node& node : path) {
    // Each result becomes the parent style of the next element, so relative values build up on the
    // way down: 8, then 2em = 16, then 150% = 24.
    style = compute_style(style, css::cascade(sheet, node), node, Viewport{200, 100}, options);
  }
  return style;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct StyleCase {
  const char* name;
  std::string body;
  std::function<void(const ComputedStyle&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StyleCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const StyleCase& style_case, std::ostream* out) {
  *out << style_case.name;
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

const std::vector<StyleCase>& style_cases() {
  // Expected sizes follow from the root's 10: x-large is 1.5 times that and `larger` 1.2 times
  // more, giving 18. Absolute units use 96 pixels per inch, so 12pt is 12 * 96 / 72 = 16. A value
  // of 1e308em overflows when multiplied by 10 and is dropped. Ignored values leave the inherited
  // one in place, or the initial one if no ancestor sets the property.
  static const std::vector<StyleCase> cases{
      // font-size: the options give the root 10.
      {"font_size_number", R"svg(<g id="t" font-size="20"/>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_size, 20); }},
      {"font_size_em_and_percent_of_the_parent",
       R"svg(<g font-size="8"><g font-size="2em"><g id="t" font-size="150%"/></g></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_size, 24); }},
      {"font_size_absolute_units", R"svg(<g id="t" style="font-size: 12pt"/>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_size, 16); }},
      {"font_size_keywords", R"svg(<g font-size="x-large"><g id="t" font-size="larger"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_DOUBLE_EQ(s.font_size, 18); }},
      {"font_size_negative_is_ignored", R"svg(<g font-size="7"><g id="t" font-size="-5"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_size, 7); }},
      {"font_size_overflowing_is_ignored", R"svg(<g id="t" font-size="1e308em"/>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_size, 10); }},
      // font-family lists
      {"font_family_quoted_and_unquoted",
       R"svg(<g id="t" font-family="'Open  Sans', Noto   Serif ,serif"/>)svg",
       [](const ComputedStyle& s) {
         // Quotes keep both spaces inside a name, while unquoted words are joined by a single
         // space.
         EXPECT_EQ(s.font_families,
                   (std::vector<std::string>{"Open  Sans", "Noto Serif", "serif"}));
       }},
      {"font_family_invalid_list_is_ignored",
       R"svg(<g font-family="A"><g id="t" font-family="B,,C"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_families, std::vector<std::string>{"A"}); }},
      // font weight, style and stretch
      {"font_weight_bolder_and_lighter",
       R"svg(<g font-weight="bold"><g id="t" font-weight="lighter"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_weight, 400); }},
      {"font_weight_number_out_of_range_is_ignored", R"svg(<g id="t" font-weight="1001"/>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_weight, 400); }},
      {"font_style_oblique_with_angle", R"svg(<g id="t" font-style="oblique 12deg"/>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_style, FontStyle::Oblique); }},
      {"font_stretch_keyword_and_percentage",
       R"svg(<g font-stretch="condensed"><g id="t" style="font-stretch: 130%"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.font_stretch, 7); }},
      {"font_shorthand_sets_every_part",
       R"svg(<g id="t" style="font: italic bold condensed 20px/1.5 'Foo Bar', serif"/>)svg",
       [](const ComputedStyle& s) {
         EXPECT_EQ(s.font_style, FontStyle::Italic);
         EXPECT_EQ(s.font_weight, 700);
         // Stretch is held as a step, not a percentage: condensed is 3, and the case above maps
         // 130% to 7.
         EXPECT_EQ(s.font_stretch, 3);
         EXPECT_EQ(s.font_size, 20);
         EXPECT_EQ(s.font_families, (std::vector<std::string>{"Foo Bar", "serif"}));
       }},
      {"font_shorthand_resets_what_it_leaves_out",
       R"svg(<g font-weight="900" font-style="italic"><g id="t" style="font: 8px A"/></g>)svg",
       [](const ComputedStyle& s) {
         // The parent's 900 and italic would be inherited if the shorthand were absent. Parts it
         // leaves out go to their initial values instead.
         EXPECT_EQ(s.font_weight, 400);
         EXPECT_EQ(s.font_style, FontStyle::Normal);
         EXPECT_EQ(s.font_size, 8);
       }},
      {"font_shorthand_without_family_is_ignored", R"svg(<g id="t" style="font: bold 20px"/>)svg",
       [](const ComputedStyle& s) {
         // The whole declaration fails together: neither bold nor 20px may survive when the family
         // is missing.
         EXPECT_EQ(s.font_weight, 400);
         EXPECT_EQ(s.font_size, 10);
       }},
      // spacing in em of the element's own font size
      {"letter_spacing_in_em_of_the_own_size",
       R"svg(<g font-size="4"><g id="t" font-size="20" letter-spacing="0.5em"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.letter_spacing, 10); }},
      {"word_spacing_normal_is_zero",
       R"svg(<g word-spacing="3"><g id="t" word-spacing="normal"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.word_spacing, 0); }},
      // paint
      {"fill_current_color", R"svg(<g color="red"><g id="t" fill="currentColor"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.fill, kRed); }},
      {"fill_none", R"svg(<g id="t" fill="none"/>)svg",
       [](const ComputedStyle& s) { EXPECT_FALSE(s.fill); }},
      {"fill_url_uses_its_fallback", R"svg(<g id="t" fill="url(#gradient) blue"/>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.fill, kBlue); }},
      {"fill_url_without_fallback_paints_nothing", R"svg(<g id="t" fill="url(#gradient)"/>)svg",
       [](const ComputedStyle& s) { EXPECT_FALSE(s.fill); }},
      {"fill_invalid_keeps_the_inherited", R"svg(<g fill="blue"><g id="t" fill="bluish"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.fill, kBlue); }},
      {"opacity_clamped_and_percentages",
       R"svg(<g id="t" opacity="150%" fill-opacity="-1" stroke-opacity="25%"/>)svg",
       [](const ComputedStyle& s) {
         // Opacity out of range is clamped, not ignored as a negative font size is: 150% becomes 1
         // and -1 becomes 0.
         EXPECT_EQ(s.opacity, 1);
         EXPECT_EQ(s.fill_opacity, 0);
         EXPECT_EQ(s.stroke_opacity, 0.25);
       }},
      {"dasharray_odd_list_repeats", R"svg(<g id="t" stroke-dasharray="1 2 3"/>)svg",
       [](const ComputedStyle& s) {
         // An odd list is written twice so that dashes and gaps pair up, giving six entries from
         // three.
         EXPECT_EQ(s.dashes, (std::vector<double>{1, 2, 3, 1, 2, 3}));
       }},
      {"dasharray_negative_is_ignored",
       R"svg(<g stroke-dasharray="4"><g id="t" stroke-dasharray="1 -2"/></g>)svg",
       [](const ComputedStyle& s) {
         // One negative entry discards the whole list. The inherited value is the parent's single
         // 4, already doubled.
         EXPECT_EQ(s.dashes, (std::vector<double>{4, 4}));
       }},
      // inheritance
      {"inherited_properties_flow_down",
       R"svg(<g text-anchor="end" visibility="hidden" xml:space="preserve"><g id="t"/></g>)svg",
       [](const ComputedStyle& s) {
         EXPECT_EQ(s.text_anchor, TextAnchor::End);
         EXPECT_FALSE(s.visible);
         EXPECT_TRUE(s.preserve_space);
       }},
      {"display_and_opacity_are_not_inherited",
       R"svg(<g opacity="0.5" display="none"><g id="t"/></g>)svg",
       [](const ComputedStyle& s) {
         // The parent's 0.5 and `none` stay in the parent's own style. A child's style alone
         // therefore doesn't tell whether an ancestor hides it.
         EXPECT_EQ(s.opacity, 1);
         EXPECT_TRUE(s.displayed);
       }},
      {"inherit_takes_the_parents_value",
       R"svg(<g fill="red"><g fill="blue"><g id="t" style="fill: inherit"/></g></g>)svg",
       [](const ComputedStyle& s) { EXPECT_EQ(s.fill, kBlue); }},
      {"initial_resets",
       R"svg(<g font-size="30" text-anchor="middle"><g id="t" style="font-size: initial; text-anchor: initial"/></g>)svg",
       [](const ComputedStyle& s) {
         // The initial font size is the one from the options, 10, and not the parent's 30.
         EXPECT_EQ(s.font_size, 10);
         EXPECT_EQ(s.text_anchor, TextAnchor::Start);
       }},
      {"xml_space_default_turns_preserve_off",
       R"svg(<g xml:space="preserve"><g id="t" xml:space="default"/></g>)svg",
       [](const ComputedStyle& s) { EXPECT_FALSE(s.preserve_space); }},
      // style sheets reach the properties too
      {"sheet_rule_with_at_rule_skipped",
       R"svg(<style>@font-face { font-family: 'X'; src: url(data:font/ttf;base64,AAAA); } .c { font-family: Roboto }</style><g id="t" class="c"/>)svg",
       [](const ComputedStyle& s) {
         // The skipped at-rule has semicolons within its block and within the url, so skipping
         // must run to the closing brace. Stopping at a semicolon would leave remains that spoil
         // the .c rule.
         EXPECT_EQ(s.font_families, std::vector<std::string>{"Roboto"});
       }},
  };
  return cases;
}

class StyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleTest, ComputesTheExpectedValue) {
  // The check runs on the style of element "t" alone; ancestors matter just through what they pass
  // down.
  GetParam().check(style_of_target(GetParam().body));
}

// The generator replaces the default numbering with the case names, so that one case can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, StyleTest, ::testing::ValuesIn(style_cases()),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(FontQuery, GenericFamiliesBecomeTheDefaultWhichAlsoEndsTheList) {
  Options options;
  options.font_family = "Roboto";
  ComputedStyle style;
  style.font_families = {"Arial", "sans-serif"};
  style.font_weight = 700;
  const FontQuery query = font_query(style, options);
  // The generic sans-serif is replaced in place by the default, and the default is then appended
  // as the last resort. Duplicates are kept, which is why Roboto appears twice.
  EXPECT_EQ(query.families, (std::vector<std::string>{"Arial", "Roboto", "Roboto"}));
  EXPECT_EQ(query.weight, 700);
}

TEST(PaintOf, OpacityFoldsIntoAlpha) {
  ComputedStyle style;
  style.fill = Rgba{10, 20, 30, 200};
  style.fill_opacity = 0.5;
  // The stroke has an opaque colour, so the zero width is the only thing here that can suppress
  // it.
  style.stroke = Rgba{1, 2, 3, 255};
  style.stroke_width = 0;
  // This must be fatal, because the next line dereferences the result.
  ASSERT_TRUE(fill_of(style).has_value());
  // Only alpha changes: 200 * 0.5 = 100, with the colour channels left as they were.
  EXPECT_EQ(fill_of(style)->color, (Rgba{10, 20, 30, 100}));
  EXPECT_FALSE(stroke_of(style).has_value());  // zero width draws no stroke
}

}  // namespace
}  // namespace svg_reader
