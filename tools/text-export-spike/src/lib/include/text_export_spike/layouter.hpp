#pragma once

// The on-screen layout: how the product lays a label out into rows with its text layout engine
// and the embedded font.
//
// Contract: a Layouter is used by one thread at a time (each audit worker makes its own); the
// rows it returns are plain values that outlive it. Equal labels and settings give equal rows.

#include <vector>

#include <text_layout/engine.hpp>
#include <text_layout/options.hpp>

#include <text_export_spike/label.hpp>
#include <text_export_spike/row.hpp>

namespace text_export_spike {

/// The product's on-screen text layout: one engine set up with the embedded font, which turns
/// a label into rows with one x position per character. Reuse one Layouter for every label;
/// each call of `lay` is one pass of the engine.
class Layouter {
 public:
  /// `no_hinting` true turns the engine's font hinting off.
  explicit Layouter(bool no_hinting);

  /// The label's rows, top to bottom, in points. The font size and the wrap width are
  /// multiplied by `scale`; an absent wrap width lays every line out on one row.
  [[nodiscard]] std::vector<Row> lay(const Label& label, float scale, float pixels_per_point);

  [[nodiscard]] const text_layout::EngineOptions& options() const { return options_; }

 private:
  text_layout::Engine engine_;
  text_layout::EngineOptions options_;
};

}  // namespace text_export_spike
