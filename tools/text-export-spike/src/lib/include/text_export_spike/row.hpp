#pragma once

// The row: one line of a laid-out label, as the on-screen layout placed its characters.

#include <string>
#include <vector>

namespace text_export_spike {

/// One laid-out row, in points, x to the right and y downward from the top-left corner of the
/// laid-out block. `xs` holds exactly one pen position per character (Unicode scalar value) of
/// `text`, in the same order; a row never holds a line feed.
struct Row {
  std::string text;
  std::vector<float> xs;
  float top = 0.0F;
  float baseline = 0.0F;
  float width = 0.0F;
};

}  // namespace text_export_spike
