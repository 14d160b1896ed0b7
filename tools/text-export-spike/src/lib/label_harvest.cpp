#include <text_export_spike/labels.hpp>

#include <bit>
#include <utility>

#include <text_export_spike/sample_labels.hpp>

namespace text_export_spike {

LabelKey label_key(const Label& label) {
  LabelKey key{label.text, std::bit_cast<std::uint32_t>(label.size), std::nullopt};
  if (label.wrap_width) {
    key.wrap_width_bits = std::bit_cast<std::uint32_t>(*label.wrap_width);
  }
  return key;
}

void LabelHarvest::add_label(Label label) {
  if (taken_.insert(label_key(label)).second) {
    labels_.push_back(std::move(label));
  }
}

void add_sample_labels(LabelHarvest& harvest) {
  for (const SampleLabel& sample : SAMPLE_LABELS) {
    harvest.add_label(Label{std::string(sample.text), sample.size, sample.wrap_width});
    if (!sample.wrap_width) {
      continue;
    }
    for (int width = SWEEP_FIRST_WIDTH; width <= SWEEP_LAST_WIDTH; width += SWEEP_STEP) {
      harvest.add_label(Label{std::string(sample.text), sample.size, static_cast<float>(width)});
    }
  }
}

}  // namespace text_export_spike
