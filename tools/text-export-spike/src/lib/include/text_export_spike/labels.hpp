#pragma once

// The harvest: the labels of draw lists and of the built-in samples, each once, in the order
// first met, each with where it came from.
//
// Contract
// - Two labels are the same one when their text bytes and the bit patterns of their size and
//   wrap width are equal (LabelKey); the first one met is kept, with its origin, and every
//   later one adds its origin to the first's repeats.
// - Draw lists are read whole, one after another, each checked before the next; the first one
//   that cannot be read or is malformed ends the harvest with a message that names its path. A
//   draw list larger than the settings' limit is refused as soon as its bytes pass it, so a
//   device or a pipe without end never fills memory.
// - Labels are taken as the draw list holds them: their size is not checked here.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <text_error/text_error.hpp>

#include <text_export_spike/label.hpp>

namespace text_export_spike {

/// Where the recorded scene lives in the source tree, fixed when the tool is built: an absolute
/// path without "." or ".." parts, ending in "/tools/tessellation-bench/drawlist_world.json".
extern const std::string_view DRAW_LIST_PATH;

/// The scene a program reads when it is given no draw list: the installed one if it lies where
/// the installation puts it from the running program's folder (bin/../share/text-export-spike),
/// else DRAW_LIST_PATH, for a program run from its build tree. Normalized, never with a "..".
[[nodiscard]] std::string recorded_scene_path();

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

/// A label read from a draw list: the file as it was named, and the index of the operation in
/// the file's list (counted from 0, every kind of operation counted).
struct DrawListOrigin {
  std::string file;
  std::size_t operation_index = 0;
};

/// A label of the built-in samples: the row of SAMPLE_LABELS (counted from 0), and the wrap
/// width of the sweep when the label is one of its widths rather than the row itself.
struct SampleOrigin {
  std::size_t row = 0;
  std::optional<float> sweep_width;
};

using LabelOrigin = std::variant<DrawListOrigin, SampleOrigin>;

/// "FILE operation N", "sample row R" or "sample row R at wrap width W".
[[nodiscard]] std::string describe_origin(const LabelOrigin& origin);

/// A label and where it was first met, and where it was met again.
struct HarvestedLabel {
  Label label;
  LabelOrigin origin;
  /// The font size as the draw list writes it, kept when the size read is not finite (a number
  /// beyond the range of a 32-bit float reads as infinity), so that a message can name it.
  std::optional<std::string> size_as_written = std::nullopt;
  /// Every later origin of an equal label, in the order met.
  std::vector<LabelOrigin> repeats = {};
};

/// The list of labels in the order first met, each at most once.
class LabelHarvest {
 public:
  /// Appends the label unless an equal one was taken before, which keeps its own origin and
  /// adds this one to its repeats.
  void add_label(Label label, LabelOrigin origin,
                 std::optional<std::string> size_as_written = std::nullopt);

  [[nodiscard]] std::vector<Label> labels() const;
  [[nodiscard]] std::vector<Label> take_labels() &&;
  [[nodiscard]] const std::vector<HarvestedLabel>& entries() const { return entries_; }
  [[nodiscard]] std::vector<HarvestedLabel> take_entries() && { return std::move(entries_); }

 private:
  std::vector<HarvestedLabel> entries_;
  /// Each label's index in entries_.
  std::map<LabelKey, std::size_t> taken_;
};

/// Adds every row of SAMPLE_LABELS in order; a row with a wrap width is followed by its sweep
/// over the wrap widths 60, 63, ..., 399.
void add_sample_labels(LabelHarvest& harvest);

/// Why the harvest could not build its list: "{path}: {reason}", ready to show, so with no
/// offset (a malformed draw list's reason already names its line and column).
using HarvestError = text_error::Error;

using HarvestResult = std::variant<std::vector<Label>, HarvestError>;

/// The largest draw list the harvest reads unless told otherwise: 1 GiB.
inline constexpr std::uint64_t DEFAULT_MAX_INPUT_SIZE = std::uint64_t{1} << 30U;

/// What the harvest takes: the built-in samples after the draw lists, or not; and the largest
/// draw list, in bytes, that it reads before refusing it (a draw list without end, such as a
/// device or an endless pipe, must not take all memory).
struct HarvestSettings {
  bool samples = true;
  std::uint64_t max_input_size = DEFAULT_MAX_INPUT_SIZE;
  /// Threads that may read one large draw list at once; the result is the same for any number.
  std::size_t jobs = 1;
};

using HarvestWithOriginsResult = std::variant<std::vector<HarvestedLabel>, HarvestError>;

/// The labels of every draw list in `paths` (each read whole and checked before the next), in
/// file order, then the samples if the settings ask for them, de-duplicated, each with its
/// origin. The path "-" reads standard input, and may be given once.
[[nodiscard]] HarvestWithOriginsResult harvest(std::span<const std::string> paths,
                                               const HarvestSettings& settings);

/// The labels of the draw list at `path` (every Text, RotatedText and TextWrapped operation in
/// file order), then the sample labels, de-duplicated.
[[nodiscard]] HarvestResult labels_from(std::string_view path);

/// labels_from(DRAW_LIST_PATH).
[[nodiscard]] HarvestResult labels();

}  // namespace text_export_spike
