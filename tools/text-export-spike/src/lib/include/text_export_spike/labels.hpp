#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_export_spike/label.hpp>

namespace text_export_spike {

/// Where the recorded scene lives: the tool's source directory, fixed when the tool is built,
/// followed by "/../tessellation-bench/drawlist_world.json". Used as it stands, never resolved.
extern const std::string_view DRAW_LIST_PATH;

/// What makes two labels the same one: the text's bytes and the bit patterns of the size and
/// the wrap width, so 0.0 and -0.0 differ and a NaN equals itself. Ordered by text bytes, then
/// size bits, then absent before present, then width bits.
struct LabelKey {
  std::string text;
  std::uint32_t size_bits = 0;
  std::optional<std::uint32_t> wrap_width_bits;

  friend auto operator<=>(const LabelKey&, const LabelKey&) = default;
};

[[nodiscard]] LabelKey label_key(const Label& label);

/// The list of labels in the order first met, each at most once.
class LabelHarvest {
 public:
  /// Appends the label unless an equal one was taken before.
  void add_label(Label label);

  [[nodiscard]] const std::vector<Label>& labels() const { return labels_; }
  [[nodiscard]] std::vector<Label> take_labels() && { return std::move(labels_); }

 private:
  std::vector<Label> labels_;
  std::set<LabelKey> taken_;
};

/// Adds every row of SAMPLE_LABELS in order; a row with a wrap width is followed by its sweep
/// over the wrap widths 60, 63, ..., 399.
void add_sample_labels(LabelHarvest& harvest);

/// Why the harvest could not build its list: "{path}: {reason}", ready to show.
struct HarvestError {
  std::string message;
};

using HarvestResult = std::variant<std::vector<Label>, HarvestError>;

/// The labels of the draw list at `path` (every Text, RotatedText and TextWrapped operation in
/// file order), then the sample labels, de-duplicated.
[[nodiscard]] HarvestResult labels_from(std::string_view path);

/// labels_from(DRAW_LIST_PATH).
[[nodiscard]] HarvestResult labels();

}  // namespace text_export_spike
