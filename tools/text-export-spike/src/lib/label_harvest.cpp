/*
 * Gathers labels into one list without duplicates, in the order they are first met. Text, size and
 * wrap width together decide whether two labels are the same; a label met again adds its origin to
 * the repeats of the entry already kept. The built-in samples go through the same add_label as any
 * other label, so a sample equal to an earlier label becomes a repeat of it.
 */
#include <text_export_spike/labels.hpp>

#include <bit>
#include <utility>

#include <text_export_spike/number_format.hpp>
#include <text_export_spike/sample_labels.hpp>

namespace text_export_spike {

// Size and width are compared by their bits: 0.0 and -0.0 are different keys, and a NaN matches
// the same NaN, which comparing floats would deny.
LabelKey label_key(const Label& label) {
  LabelKey key{label.text, std::bit_cast<std::uint32_t>(label.size), std::nullopt};
  if (label.wrap_width) {
    key.wrap_width_bits = std::bit_cast<std::uint32_t>(*label.wrap_width);
  }
  return key;
}

std::string describe_origin(const LabelOrigin& origin) {
  if (const auto* draw_list = std::get_if<DrawListOrigin>(&origin)) {
    return draw_list->file + " operation " + std::to_string(draw_list->operation_index);
  }
  const auto& sample = std::get<SampleOrigin>(origin);
  std::string text = "sample row " + std::to_string(sample.row);
  if (sample.sweep_width) {
    text += " at wrap width " + svg_number(*sample.sweep_width);
  }
  return text;
}

void LabelHarvest::add_label(Label label, LabelOrigin origin,
                             std::optional<std::string> size_as_written) {
  // entries_.size() is read before the push, so a new key maps to the index its entry is about to
  // take. For a repeat the entry's own size_as_written stays.
  const auto [found, added] = taken_.try_emplace(label_key(label), entries_.size());
  if (added) {
    entries_.push_back(
        HarvestedLabel{std::move(label), std::move(origin), std::move(size_as_written)});
  } else {
    entries_[found->second].repeats.push_back(std::move(origin));
  }
}

std::vector<Label> LabelHarvest::labels() const {
  std::vector<Label> labels;
  labels.reserve(entries_.size());
  for (const HarvestedLabel& entry : entries_) {
    labels.push_back(entry.label);
  }
  return labels;
}

std::vector<Label> LabelHarvest::take_labels() && {
  std::vector<Label> labels;
  labels.reserve(entries_.size());
  for (HarvestedLabel& entry : entries_) {
    labels.push_back(std::move(entry.label));
  }
  return labels;
}

void add_sample_labels(LabelHarvest& harvest) {
  for (std::size_t row = 0; row < SAMPLE_LABELS.size(); ++row) {
    const SampleLabel& sample = SAMPLE_LABELS[row];
    harvest.add_label(Label{std::string(sample.text), sample.size, sample.wrap_width},
                      SampleOrigin{row, std::nullopt});
    if (!sample.wrap_width) {
      continue;
    }
    // A width that equals the sample's own wrap width ends up as a repeat of the label added
    // above.
    for (int width = SWEEP_FIRST_WIDTH; width <= SWEEP_LAST_WIDTH; width += SWEEP_STEP) {
      const auto wrap_width = static_cast<float>(width);
      harvest.add_label(Label{std::string(sample.text), sample.size, wrap_width},
                        SampleOrigin{row, wrap_width});
    }
  }
}

}  // namespace text_export_spike
