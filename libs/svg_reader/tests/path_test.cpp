// Path data, arcs and the basic shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "svg_reader/path.hpp"
#include "values/path_parser.hpp"

namespace svg_reader {
namespace {

using values::parse_path_data;

// The handle length of a cubic that approximates a quarter circle of radius 1.
const double kQuarter = 4.0 / 3.0 * std::tan(std::numbers::pi / 8);

// The unused control points stay zero, and expect_near compares them too, so a parsed MoveTo or
// LineTo has to leave both controls at (0, 0) to match.
PathSegment move(double x, double y) {
  return {PathVerb::MoveTo, {}, {}, {x, y}};
}
PathSegment line(double x, double y) {
  return {PathVerb::LineTo, {}, {}, {x, y}};
}
// The single control point goes into control1, and control2 stays zero.
PathSegment quad(Point c, Point end) {
  return {PathVerb::QuadTo, c, {}, end};
}
PathSegment cubic(Point c1, Point c2, Point end) {
  return {PathVerb::CubicTo, c1, c2, end};
}
// A Close is expected with a zero end, not with the start of the subpath it returns to.
PathSegment close() {
  return {PathVerb::Close, {}, {}, {}};
}

// The helper returns void because ASSERT_EQ leaves it with a plain return. That return ends only
// the helper, so a caller goes on with its next case. `what` names the case in each failure.
void expect_near(const std::vector<PathSegment>& actual, const std::vector<PathSegment>& expected,
                 std::string_view what) {
  // Equal sizes must hold before the loop, which indexes both vectors by the same i.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  // The tolerance is absolute. At coordinates such as 1e308, where neighbouring doubles lie far
  // more than 1e-9 apart, it amounts to exact equality.
  constexpr double tolerance = 1e-9;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].verb, expected[i].verb) << what << " segment " << i;
    // The list holds pointers to members, so one body checks all three points of a segment
    // whatever its verb is.
    for (const auto member : {&PathSegment::control1, &PathSegment::control2, &PathSegment::end}) {
      EXPECT_NEAR((actual[i].*member).x, (expected[i].*member).x, tolerance)
          << what << " segment " << i;
      EXPECT_NEAR((actual[i].*member).y, (expected[i].*member).y, tolerance)
          << what << " segment " << i;
    }
  }
}

// The expected list is the whole path, not a prefix. In the error cases it holds just what was
// read before the fault.
struct PathCase {
  std::string_view text;
  std::vector<PathSegment> expected;
};

TEST(PathDataTest, ReadsCommandsIntoAbsoluteSegments) {
  // The handle scales with the radius: 10 times about 0.5523 gives about 5.523.
  const double h = 10 * kQuarter;
  // The upper half of the circle of radius 10 around (10, 0), from (0, 0) to (20, 0).
  const std::vector<PathSegment> half_circle = {
      move(0, 0),
      cubic({0, -h}, {10 - h, -10}, {10, -10}),
      cubic({10 + h, -10}, {20, -h}, {20, 0}),
  };
  // S and T mirror the previous control point about the current point: after a cubic with control
  // (3, 4) ending at (5, 6), S starts with (2*5-3, 2*6-4) = (7, 8). After another kind of command
  // the current point itself is used. Drawing after Z first adds a MoveTo to the subpath's start,
  // while a relative m counts from that start: (1, 1) plus (5, 5) is (6, 6). Arc radii of 1 are
  // too short for a chord of 20 and grow to 10. Flags are single digits, so "0120" reads as 0, 1,
  // 20.
  const PathCase cases[] = {
      {"M10 20 L30 40", {move(10, 20), line(30, 40)}},
      {"m10 20 l5 5 h10 v-5 z", {move(10, 20), line(15, 25), line(25, 25), line(25, 20), close()}},
      {"M10 20 H5 V0", {move(10, 20), line(5, 20), line(5, 0)}},
      {"M0 0 10 10 20 0", {move(0, 0), line(10, 10), line(20, 0)}},
      {"m1 1 2 2 3 3", {move(1, 1), line(3, 3), line(6, 6)}},
      {"M1 1 L2 2 3 3", {move(1, 1), line(2, 2), line(3, 3)}},
      {"M.5.5", {move(0.5, 0.5)}},
      {"M0,0L10-10", {move(0, 0), line(10, -10)}},
      {"  M 0 , 0 L 1e1 , -1E1  ", {move(0, 0), line(10, -10)}},
      {"M0 0C1 2 3 4 5 6S9 10 11 12",
       {move(0, 0), cubic({1, 2}, {3, 4}, {5, 6}), cubic({7, 8}, {9, 10}, {11, 12})}},
      {"M0 0c1 2 3 4 5 6s4 4 6 6",
       {move(0, 0), cubic({1, 2}, {3, 4}, {5, 6}), cubic({7, 8}, {9, 10}, {11, 12})}},
      {"M0 0L1 1S2 2 3 3", {move(0, 0), line(1, 1), cubic({1, 1}, {2, 2}, {3, 3})}},
      {"M0 0Q1 1 2 0T4 0", {move(0, 0), quad({1, 1}, {2, 0}), quad({3, -1}, {4, 0})}},
      {"M0 0q1 1 2 0t2 0", {move(0, 0), quad({1, 1}, {2, 0}), quad({3, -1}, {4, 0})}},
      {"M0 0T4 0", {move(0, 0), quad({0, 0}, {4, 0})}},
      {"M0 0C1 1 2 2 3 3T5 5", {move(0, 0), cubic({1, 1}, {2, 2}, {3, 3}), quad({3, 3}, {5, 5})}},
      {"M0 0L10 0Z L5 5", {move(0, 0), line(10, 0), close(), move(0, 0), line(5, 5)}},
      {"M1 1L10 0z m5 5", {move(1, 1), line(10, 0), close(), move(6, 6)}},
      {"M10 10z l5 0", {move(10, 10), close(), move(10, 10), line(15, 10)}},
      {"M0 0 Z Z", {move(0, 0), close(), close()}},
      {"M0 0 A10 10 0 0 1 20 0", half_circle},
      {"M0 0 A1 1 0 0 1 20 0", half_circle},
      {"M0 0a10 10 0 0120 0", half_circle},
      {"M0 0 A-10 -10 0 0 1 20 0", half_circle},
      {"M10 0 A10 10 0 0 1 0 10", {move(10, 0), cubic({10, h}, {h, 10}, {0, 10})}},
      {"M0 0 A0 5 0 0 1 20 0", {move(0, 0), line(20, 0)}},
      {"M5 5 A10 10 0 0 1 5 5", {move(5, 5)}},
      {"", {}},
      {" \n ", {}},
  };
  for (const auto& c : cases) {
    const auto path = parse_path_data(c.text);
    // The assertion guards the dereference below. Empty and blank text must also give a path here,
    // one with no segments, and not nullopt.
    ASSERT_TRUE(path.has_value()) << '"' << c.text << '"';
    expect_near(path->segments, c.expected, c.text);
  }
}

TEST(PathDataTest, ArcsFollowTheFlagsAndRotation) {
  // Large arc, positive sweep: three quarter turns around (10, 10) from (10, 0) to (0, 10).
  const auto large = parse_path_data("M10 0 A10 10 0 1 1 0 10");
  ASSERT_TRUE(large.has_value());
  // One MoveTo and a cubic for each of the three quarter turns.
  ASSERT_EQ(large->segments.size(), 4u);
  const Point large_ends[] = {{20, 10}, {10, 20}, {0, 10}};
  // The index is shifted by one to pass over the MoveTo.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(large->segments[i + 1].end.x, large_ends[i].x, 1e-9) << i;
    EXPECT_NEAR(large->segments[i + 1].end.y, large_ends[i].y, 1e-9) << i;
  }
  // Small arc, negative sweep: the same ends around (10, 10) the short way.
  const auto small = parse_path_data("M10 0 A10 10 0 0 0 0 10");
  ASSERT_TRUE(small.has_value());
  const double h = 10 * kQuarter;
  // With the sweep reversed, the first handle leaves (10, 0) towards smaller x, to (10 - h, 0).
  // The same ends with a positive sweep, in the test above, curve around (0, 0) instead.
  expect_near(small->segments, {move(10, 0), cubic({10 - h, 0}, {0, 10 - h}, {0, 10})}, "small");
  // An ellipse turned by 90°: its long axis lies along y, so the half from (0, 0) to (0, 40) with
  // the positive sweep bulges out to x = 10.
  const auto turned = parse_path_data("M0 0 A20 10 90 0 1 0 40");
  ASSERT_TRUE(turned.has_value());
  ASSERT_EQ(turned->segments.size(), 3u);
  // The chord of 40 is twice the long radius of 20, so the centre is (0, 20), and the first
  // quarter ends one short radius to its side, at (10, 20).
  EXPECT_NEAR(turned->segments[1].end.x, 10, 1e-9);
  EXPECT_NEAR(turned->segments[1].end.y, 20, 1e-9);
  // This comparison is exact, unlike the ones above: the last cubic has to finish on the end point
  // as written, without rounding from the trigonometry.
  EXPECT_EQ(turned->segments[2].end, (Point{0, 40}));
}

TEST(PathDataTest, KeepsTheSegmentsBeforeAnError) {
  // A command with missing or bad arguments adds no segment, but complete argument sets before it
  // stay: "L1 1,,2 2" keeps the line to (1, 1). Overflow counts as an error both in a literal,
  // 1e400, and in a sum, where 1e308 + 1e308 exceeds the largest double. Numbers after Z, a comma
  // before a command and an arc flag of 2 end the reading too.
  const PathCase cases[] = {
      {"M10 10 L20", {move(10, 10)}},
      {"M10 10 L20 20 X 5", {move(10, 10), line(20, 20)}},
      {"M10 10 L20 20 L", {move(10, 10), line(20, 20)}},
      {"M1.5.5.5", {move(1.5, 0.5)}},
      {"M0 0 L1e400 0", {move(0, 0)}},
      {"M0 0 L nan 0", {move(0, 0)}},
      {"M1e308 0 l1e308 0", {move(1e308, 0)}},
      {"M0 0 Z 5 5", {move(0, 0), close()}},
      {"M0 0, L1 1", {move(0, 0)}},
      {"M0 0 L1 1,", {move(0, 0), line(1, 1)}},
      {"M0 0 L1 1,,2 2", {move(0, 0), line(1, 1)}},
      {"M0 0 A10 10 0 2 1 20 0", {move(0, 0)}},
      {"M0 0 A10 10 0 0 1 20", {move(0, 0)}},
      {"M0 0 C1 1 2 2", {move(0, 0)}},
  };
  for (const auto& c : cases) {
    const auto path = parse_path_data(c.text);
    // An error after a complete MoveTo still yields a path, so a caller can't tell from
    // has_value() that the data was cut short.
    ASSERT_TRUE(path.has_value()) << '"' << c.text << '"';
    expect_near(path->segments, c.expected, c.text);
  }
  // Without a complete MoveTo at the start there is nothing to keep, and the result is nullopt,
  // not an empty path.
  for (const std::string_view text : {"L10 10", "10 10", "M10", "M,0 0", "M nan 0", "x"}) {
    EXPECT_EQ(parse_path_data(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(ShapeTest, RectanglesFollowTheRadiusRules) {
  // The fourth side has no LineTo of its own; Close draws it.
  expect_near(rect_path(1, 2, 10, 20, std::nullopt, std::nullopt).segments,
              {move(1, 2), line(11, 2), line(11, 22), line(1, 22), close()}, "plain");
  // ry takes rx's value: corners of radius 2 on the rectangle (1, 2) to (11, 22).
  const double h = 2 * kQuarter;
  // The outline starts after the top left corner, at (1 + 2, 2), and its last cubic returns there
  // before Close.
  const std::vector<PathSegment> rounded = {
      move(3, 2),
      line(9, 2),
      cubic({9 + h, 2}, {11, 4 - h}, {11, 4}),
      line(11, 20),
      cubic({11, 20 + h}, {9 + h, 22}, {9, 22}),
      line(3, 22),
      cubic({3 - h, 22}, {1, 20 + h}, {1, 20}),
      line(1, 4),
      cubic({1, 4 - h}, {3 - h, 2}, {3, 2}),
      close(),
  };
  expect_near(rect_path(1, 2, 10, 20, 2, std::nullopt).segments, rounded, "rx only");
  expect_near(rect_path(1, 2, 10, 20, std::nullopt, 2).segments, rounded, "ry only");
  expect_near(rect_path(1, 2, 10, 20, -1, 2).segments, rounded, "negative rx is auto");
  // rx 100 gives ry 100 too; both are then clamped to half the sides, 5 and 10, so that the
  // straight edges vanish.
  const auto clamped = rect_path(1, 2, 10, 20, 100, std::nullopt).segments;
  // Six segments are one MoveTo, four corner cubics and Close; zero-length lines must be left out,
  // not emitted.
  ASSERT_EQ(clamped.size(), 6u);
  EXPECT_EQ(clamped[0], move(6, 2));
  EXPECT_EQ(clamped[1].end, (Point{11, 12}));
  EXPECT_EQ(clamped[2].end, (Point{6, 22}));
  EXPECT_EQ(clamped[3].end, (Point{1, 12}));
  EXPECT_EQ(clamped[4].end, (Point{6, 2}));
  // An explicit zero is not auto: it doesn't take the 5 from ry, and one zero radius makes all
  // corners square.
  expect_near(rect_path(0, 0, 10, 10, 0, 5).segments,
              {move(0, 0), line(10, 0), line(10, 10), line(0, 10), close()}, "zero rx");
  // NaN is listed because it compares false with everything, so a check such as width <= 0 alone
  // would let it through. The first element spells out std::pair so that the list's type can be
  // deduced.
  for (const auto& [width, height] :
       {std::pair{0.0, 10.0}, {10.0, 0.0}, {-1.0, 10.0}, {10.0, -1.0}, {std::nan(""), 10.0}}) {
    EXPECT_TRUE(rect_path(0, 0, width, height, std::nullopt, std::nullopt).empty())
        << width << " x " << height;
  }
}

TEST(ShapeTest, CirclesEllipsesLinesAndPolylines) {
  const double h = 10 * kQuarter;
  // The outline starts at the largest x and heads towards positive y, one cubic per quarter.
  const std::vector<PathSegment> circle = {
      move(10, 0),
      cubic({10, h}, {h, 10}, {0, 10}),
      cubic({-h, 10}, {-10, h}, {-10, 0}),
      cubic({-10, -h}, {-h, -10}, {0, -10}),
      cubic({h, -10}, {10, -h}, {10, 0}),
      close(),
  };
  expect_near(circle_path(0, 0, 10).segments, circle, "circle");
  expect_near(ellipse_path(0, 0, 10, std::nullopt).segments, circle, "ellipse with auto ry");
  const auto ellipse = ellipse_path(5, 5, 20, 10).segments;
  ASSERT_EQ(ellipse.size(), 6u);
  // The start is the centre plus rx, 5 + 20 = 25; the quarter ends then alternate between ry and
  // rx away from (5, 5).
  EXPECT_EQ(ellipse[0], move(25, 5));
  EXPECT_EQ(ellipse[1].end, (Point{5, 15}));
  EXPECT_EQ(ellipse[2].end, (Point{-15, 5}));
  EXPECT_EQ(ellipse[3].end, (Point{5, -5}));
  EXPECT_TRUE(circle_path(0, 0, 0).empty());
  EXPECT_TRUE(circle_path(0, 0, -1).empty());
  // With both radii auto there is no value to borrow, so nothing is drawn.
  EXPECT_TRUE(ellipse_path(0, 0, std::nullopt, std::nullopt).empty());
  EXPECT_TRUE(ellipse_path(0, 0, 10, 0).empty());

  expect_near(line_path({1, 2}, {3, 4}).segments, {move(1, 2), line(3, 4)}, "line");
  // The count is odd on purpose: the unpaired 5 is dropped and the points before it are kept.
  const double coordinates[] = {1, 2, 3, 4, 5};
  expect_near(polyline_path(coordinates).segments, {move(1, 2), line(3, 4)}, "polyline");
  expect_near(polygon_path(std::span(coordinates, 4)).segments, {move(1, 2), line(3, 4), close()},
              "polygon");
  EXPECT_TRUE(polyline_path({}).empty());
  // A single coordinate makes no point, so there must not be a lone Close either.
  EXPECT_TRUE(polygon_path(std::span(coordinates, 1)).empty());
}

}  // namespace
}  // namespace svg_reader
