/*
 * Checks the plain values of a parsed tree by building them directly, with no SVG text and no
 * parser involved. Compile-time sizes are held to a byte bound first. Groups, nodes and a glyph
 * are then made from literal values and read back through their accessors, and for groups and
 * whole trees the same checks run on a copy as well as on the original, so a copy that drops a
 * field fails just as a constructor would.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <svg_reader/svg_reader.hpp>
#include <svg_reader/tree.hpp>

namespace svg_reader {
namespace {

// The reader's contract promises a bound in bytes per node, span and glyph: a field added inline
// to a kind of node grows every node of every tree.
TEST(TreeFootprint, NodesSpansAndGlyphsStayWithinTheStatedBound) {
  // GTEST_SKIP returns from the test body, so on a target with another pointer size the limits
  // below are not checked and the run reports a skip rather than a pass.
  if (sizeof(void*) != 8) {
    GTEST_SKIP() << "the bound is stated for 64-bit targets";
  }
  EXPECT_LE(sizeof(Node), 48U);
  EXPECT_LE(sizeof(Span), 64U);
  EXPECT_LE(sizeof(PositionedGlyph), 88U);
}

// One set of constructor arguments for a group; the name is only printed when a check fails.
struct GroupCase {
  const char* name;
  std::string id;
  Transform transform;
  double opacity;
};

TEST(TreeValues, GroupsGiveBackWhatTheyWereMadeWithAndSoDoTheirCopies) {
  // Each field departs from its default alone before they all do together. An opacity of 0 has its
  // own row because it must come back as 0, not be taken for an absent value and read as 1.
  const GroupCase cases[] = {
      {"all defaults", "", Transform{}, 1},
      {"an id", "g", Transform{}, 1},
      {"a transform", "", Transform::translate(5, 6), 1},
      {"an opacity", "", Transform{}, 0.5},
      {"an opacity of zero", "", Transform{}, 0},
      {"everything", "outer", Transform::scale(2), 0.25},
  };
  for (const GroupCase& c : cases) {
    const Group made(c.id, c.transform, c.opacity, {});
    const Group copy = made;  // NOLINT(performance-unnecessary-copy-initialization)
    // The original is read again after the copy was made, so a copy that disturbed its source
    // would fail too.
    for (const Group* group : {&made, &copy}) {
      EXPECT_EQ(group->id(), c.id) << c.name;
      EXPECT_EQ(group->transform(), c.transform) << c.name;
      EXPECT_EQ(group->opacity(), c.opacity) << c.name;
    }
  }
}

TEST(TreeValues, NodesOfEveryKindKeepTheirValuesThroughCopies) {
  // The numbers within each value differ from one another where they can, so two swapped fields,
  // such as an image's x and y, would show up below.
  PathData data;
  data.move_to({1, 2});
  data.line_to({3, 4});
  const Stroke stroke{Rgba{1, 2, 3, 4}, 2, LineCap::Round, LineJoin::Bevel, 5, {1, 2}, 0.5};
  const PositionedGlyph glyph(7, 3, "fi", Transform::translate(10, 20));
  std::vector<Node> children;
  children.emplace_back(Path("p", data, Fill{Rgba{9, 8, 7, 6}, FillRule::EvenOdd}, stroke));
  children.emplace_back(Image("i", 1, 2, 3, 4, "a.png"));
  // This span has a stroke but no fill, while the path above has both, so an absent paint must
  // stay absent through the copy.
  children.emplace_back(Text("t", {Span(1, 12, std::nullopt, stroke, {glyph})}));
  children.emplace_back(Text("", {}));
  const Tree made(10, 20, Group("", Transform{}, 1, std::move(children)));
  const Tree copy = made;  // NOLINT(performance-unnecessary-copy-initialization)
  for (const Tree* tree : {&made, &copy}) {
    const auto& nodes = tree->root().children();
    // The assertion ends the test here on a wrong count, since the lines below index the children
    // directly.
    ASSERT_EQ(nodes.size(), 4U);
    const Path* path = nodes[0].path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->id(), "p");
    EXPECT_EQ(path->data(), data);
    ASSERT_TRUE(path->fill().has_value());
    EXPECT_EQ(path->fill()->color, (Rgba{9, 8, 7, 6}));
    EXPECT_EQ(path->fill()->rule, FillRule::EvenOdd);
    EXPECT_EQ(path->stroke(), stroke);
    const Image* image = nodes[1].image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->id(), "i");
    EXPECT_EQ(image->x(), 1);
    EXPECT_EQ(image->y(), 2);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 4);
    EXPECT_EQ(image->href(), "a.png");
    const Text* text = nodes[2].text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->id(), "t");
    ASSERT_EQ(text->spans().size(), 1U);
    const Span& span = text->spans().front();
    EXPECT_EQ(span.face(), 1U);
    EXPECT_EQ(span.font_size(), 12);
    EXPECT_FALSE(span.fill().has_value());
    EXPECT_EQ(span.stroke(), stroke);
    ASSERT_EQ(span.glyphs().size(), 1U);
    EXPECT_EQ(span.glyphs()[0].glyph_id(), 7U);
    EXPECT_EQ(span.glyphs()[0].char_index(), 3U);
    EXPECT_EQ(span.glyphs()[0].text(), "fi");
    EXPECT_EQ(span.glyphs()[0].transform(), Transform::translate(10, 20));
    ASSERT_NE(nodes[3].text(), nullptr);
    EXPECT_EQ(nodes[3].text()->id(), "");
    EXPECT_TRUE(nodes[3].text()->spans().empty());
  }
}

TEST(TreeValues, TheLargestCharacterIndexOfADocumentIsKept) {
  // Indices count from zero, so this is the last one in a text of the greatest length; a field too
  // narrow for it would give back a smaller number.
  const PositionedGlyph glyph(1, MAX_TEXT_CHARACTERS - 1, "a", Transform{});
  EXPECT_EQ(glyph.char_index(), MAX_TEXT_CHARACTERS - 1);
}

}  // namespace
}  // namespace svg_reader
