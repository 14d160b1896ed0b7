/*
 * Turns path data text into a PathData of segments in absolute coordinates. PathReader walks the
 * view command by command: read picks or repeats the command letter, read_segment reads its
 * arguments and resolves them against the current point, and one of the *_to methods checks and
 * appends the result. These methods share the current point, the subpath start, the last control
 * point and the pending-subpath flag, so each must update them after appending. A syntax error
 * ends reading and keeps the segments before it.
 */
#include "values/path_parser.hpp"

#include <array>
#include <cmath>

#include "values/number.hpp"

namespace svg_reader::values {

namespace {

[[nodiscard]] bool is_finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// SVG 2 §9.3.9 flag: a single "0" or "1", which no separator needs to follow ("a1 1 0 00.5.5").
[[nodiscard]] std::optional<bool> consume_flag(std::string_view& text) {
  if (text.empty() || (text.front() != '0' && text.front() != '1')) {
    return std::nullopt;
  }
  const bool flag = text.front() == '1';
  text.remove_prefix(1);
  return flag;
}

// Reads the arguments of one command, each followed by an optional comma-wsp; `flags` marks the
// positions that hold an arc flag.
template <std::size_t Count>
[[nodiscard]] std::optional<std::array<double, Count>> consume_arguments(
    std::string_view& text, std::array<bool, Count> flags = {}) {
  std::string_view rest = text;
  std::array<double, Count> values{};
  for (std::size_t i = 0; i < Count; ++i) {
    // A separator is taken only between arguments, so a comma right after the command letter, as
    // in "M,1 2", is an error.
    if (i > 0) {
      skip_comma_whitespace(rest);
    }
    // Flags need their own reader: in "00.5.5" consume_number would take 00.5 whole, whereas this
    // gives 0, 0, .5 and .5.
    if (flags[i]) {
      const auto flag = consume_flag(rest);
      if (!flag) {
        return std::nullopt;
      }
      values[i] = *flag ? 1 : 0;
    } else {
      const auto value = consume_number(rest);
      if (!value) {
        return std::nullopt;
      }
      values[i] = *value;
    }
  }
  text = rest;
  return values;
}

// Single-use reader: read can be called on an rvalue only, since it moves the path out.
class PathReader {
 public:
  explicit PathReader(std::string_view text) : text_(text) {}

  [[nodiscard]] std::optional<PathData> read() && {
    skip_whitespace(text_);
    if (text_.empty()) {
      return PathData{};
    }
    // With M or m required first, command is set before read_segment sees it and later segments
    // have a current point.
    if (text_.front() != 'M' && text_.front() != 'm') {
      return std::nullopt;
    }
    char command = 0;
    while (!text_.empty()) {
      if (is_command(text_.front())) {
        command = text_.front();
        text_.remove_prefix(1);
        skip_whitespace(text_);
      } else if (command == 'Z' || command == 'z') {
        break;  // numbers cannot repeat a closepath
      }
      // A failed segment ends the loop but not the parse: "M0 0 L5 5 L9" still yields the move and
      // the first line.
      if (!read_segment(command)) {
        break;
      }
      // A moveto's extra coordinate pairs are implicit linetos (SVG 2 §9.3.3).
      if (command == 'M') {
        command = 'L';
      } else if (command == 'm') {
        command = 'l';
      }
      if (skip_comma_whitespace(text_) && (text_.empty() || is_command(text_.front()))) {
        break;  // a comma may only stand between arguments
      }
    }
    if (path_.empty()) {
      return std::nullopt;
    }
    return std::move(path_);
  }

 private:
  [[nodiscard]] static bool is_command(char c) {
    constexpr std::string_view commands = "MmZzLlHhVvCcSsQqTtAa";
    return commands.find(c) != std::string_view::npos;
  }

  [[nodiscard]] Point absolute(bool relative, double x, double y) const {
    return relative ? Point{current_.x + x, current_.y + y} : Point{x, y};
  }

  // Reads one segment's arguments and appends it; false at a syntax error or when a coordinate
  // leaves the finite range, with nothing appended.
  [[nodiscard]] bool read_segment(char command) {
    const bool relative = command >= 'a' && command <= 'z';
    switch (command) {
      case 'M':
      case 'm': {
        const auto v = consume_arguments<2>(text_);
        return v && move_to(absolute(relative, (*v)[0], (*v)[1]));
      }
      case 'Z':
      case 'z':
        path_.close();
        // Later relative commands measure from the subpath's start: after "M1 1 L5 5 Z", "l2 0"
        // ends at 3,1.
        current_ = subpath_start_;
        after_close_ = true;
        last_control_.reset();
        return true;
      case 'L':
      case 'l': {
        const auto v = consume_arguments<2>(text_);
        return v && line_to(absolute(relative, (*v)[0], (*v)[1]));
      }
      case 'H':
      case 'h': {
        const auto v = consume_arguments<1>(text_);
        return v && line_to({relative ? current_.x + (*v)[0] : (*v)[0], current_.y});
      }
      case 'V':
      case 'v': {
        const auto v = consume_arguments<1>(text_);
        return v && line_to({current_.x, relative ? current_.y + (*v)[0] : (*v)[0]});
      }
      case 'C':
      case 'c': {
        const auto v = consume_arguments<6>(text_);
        return v &&
               cubic_to(absolute(relative, (*v)[0], (*v)[1]), absolute(relative, (*v)[2], (*v)[3]),
                        absolute(relative, (*v)[4], (*v)[5]));
      }
      case 'S':
      case 's': {
        const auto v = consume_arguments<4>(text_);
        return v &&
               cubic_to(reflected_control(LastCurve::Cubic), absolute(relative, (*v)[0], (*v)[1]),
                        absolute(relative, (*v)[2], (*v)[3]));
      }
      case 'Q':
      case 'q': {
        const auto v = consume_arguments<4>(text_);
        return v &&
               quad_to(absolute(relative, (*v)[0], (*v)[1]), absolute(relative, (*v)[2], (*v)[3]));
      }
      case 'T':
      case 't': {
        const auto v = consume_arguments<2>(text_);
        return v &&
               quad_to(reflected_control(LastCurve::Quad), absolute(relative, (*v)[0], (*v)[1]));
      }
      case 'A':
      case 'a': {
        // Arguments four and five are the flags; they come back as 0 or 1 in doubles and turn into
        // bools below.
        const auto v = consume_arguments<7>(text_, {false, false, false, true, true, false, false});
        return v && arc_to({(*v)[0], (*v)[1], (*v)[2], (*v)[3] != 0, (*v)[4] != 0},
                           absolute(relative, (*v)[5], (*v)[6]));
      }
      default:
        return false;
    }
  }

  enum class LastCurve { Cubic, Quad };

  // SVG 2 §9.3.6 and §9.3.7: S and T reflect the previous segment's last control point about the
  // current point when that segment was of the same kind, and use the current point otherwise.
  [[nodiscard]] Point reflected_control(LastCurve kind) const {
    if (last_control_ && last_curve_ == kind) {
      // With the current point at 10,0 and the last control at 8,3 this gives 12,-3.
      return {2 * current_.x - last_control_->x, 2 * current_.y - last_control_->y};
    }
    return current_;
  }

  // SVG 2 §9.3.4: after a closepath, a drawing command starts a new subpath at the same point.
  void start_subpath_if_closed() {
    if (after_close_) {
      path_.move_to(current_);
      after_close_ = false;
    }
  }

  [[nodiscard]] bool move_to(Point end) {
    if (!is_finite(end)) {
      return false;
    }
    path_.move_to(end);
    current_ = subpath_start_ = end;
    // An explicit moveto replaces the one a closepath would otherwise call for.
    after_close_ = false;
    last_control_.reset();
    return true;
  }

  [[nodiscard]] bool line_to(Point end) {
    if (!is_finite(end)) {
      return false;
    }
    start_subpath_if_closed();
    path_.line_to(end);
    current_ = end;
    last_control_.reset();
    return true;
  }

  [[nodiscard]] bool cubic_to(Point control1, Point control2, Point end) {
    // Reflection or relative offsets can overflow to infinity even from finite arguments, so the
    // resolved points are checked, before any state changes.
    if (!is_finite(control1) || !is_finite(control2) || !is_finite(end)) {
      return false;
    }
    start_subpath_if_closed();
    path_.cubic_to(control1, control2, end);
    current_ = end;
    last_control_ = control2;
    last_curve_ = LastCurve::Cubic;
    return true;
  }

  [[nodiscard]] bool quad_to(Point control, Point end) {
    if (!is_finite(control) || !is_finite(end)) {
      return false;
    }
    start_subpath_if_closed();
    path_.quad_to(control, end);
    current_ = end;
    // Storing the control even when it was itself reflected lets a run of T commands keep
    // reflecting from one to the next.
    last_control_ = control;
    last_curve_ = LastCurve::Quad;
    return true;
  }

  [[nodiscard]] bool arc_to(const Arc& arc, Point end) {
    if (!is_finite(end)) {
      return false;
    }
    // The arc is built apart so that all its pieces can be checked before path_ is touched; one
    // non-finite point drops the whole arc.
    PathData pieces;
    append_arc(pieces, current_, arc, end);
    for (const auto& piece : pieces.segments) {
      if (!is_finite(piece.control1) || !is_finite(piece.control2) || !is_finite(piece.end)) {
        return false;
      }
    }
    start_subpath_if_closed();
    path_.segments.insert(path_.segments.end(), pieces.segments.begin(), pieces.segments.end());
    // Taken from the given end rather than the last piece, so it holds even when append_arc adds
    // none.
    current_ = end;
    last_control_.reset();
    return true;
  }

  std::string_view text_;
  PathData path_;
  Point current_{};
  Point subpath_start_{};
  bool after_close_ = false;
  // Holds a value only while the latest segment is a cubic or quadratic curve; last_curve_ is
  // meaningful only then.
  std::optional<Point> last_control_;
  LastCurve last_curve_ = LastCurve::Cubic;
};

}  // namespace

std::optional<PathData> parse_path_data(std::string_view text) {
  return PathReader(text).read();
}

}  // namespace svg_reader::values
