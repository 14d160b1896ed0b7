#pragma once

// The label: one text to measure, as the harvest gives it to the on-screen layout.

#include <optional>
#include <string>

namespace text_export_spike {

/// One text to test: the characters, the font size in points, and the width in points at which
/// the text wraps (absent: no wrapping). A plain value; nothing changes it after the harvest.
struct Label {
  std::string text;
  float size = 0.0F;
  std::optional<float> wrap_width;
};

}  // namespace text_export_spike
