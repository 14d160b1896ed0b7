#include <text_export_spike/labels.hpp>

#include <korvane_paint/record.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "draw_list_file.hpp"
#include "written_font_size.hpp"

namespace text_export_spike {
namespace {

// Only the three text operations carry labels; the reader checked every other operation and
// built none of them.
void add_text_labels(LabelHarvest& harvest, const std::string& path, std::string_view document,
                     std::vector<korvane_paint::TextOpEntry>& entries) {
  for (korvane_paint::TextOpEntry& entry : entries) {
    const DrawListOrigin origin{path, entry.op_index};
    std::visit(
        [&](auto& op) {
          // The number read no longer says what was written once it overflowed to infinity.
          std::optional<std::string> size_as_written;
          if (!std::isfinite(op.font.size)) {
            if (const auto written = written_font_size(document, entry.op_index)) {
              size_as_written = std::string(*written);
            }
          }
          using Op = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<Op, korvane_paint::ops::TextWrapped>) {
            harvest.add_label(Label{std::move(op.text), op.font.size, op.max_width}, origin,
                              std::move(size_as_written));
          } else {
            harvest.add_label(Label{std::move(op.text), op.font.size, std::nullopt}, origin,
                              std::move(size_as_written));
          }
        },
        entry.op);
  }
}

// Reads and checks one draw list before the next is opened, so that memory holds one file's
// text at a time.
std::optional<HarvestError> add_draw_list(LabelHarvest& harvest, const std::string& path,
                                          const HarvestSettings& settings) {
  auto content = read_utf8_file(path, settings.max_input_size);
  if (const auto* error = std::get_if<FileReadError>(&content)) {
    return HarvestError{path + ": " + error->message};
  }
  auto text_ops = korvane_paint::read_text_ops(std::get<std::string>(content), settings.jobs);
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&text_ops)) {
    return HarvestError{path + ": " + error->message};
  }
  add_text_labels(harvest, path, std::get<std::string>(content),
                  std::get<std::vector<korvane_paint::TextOpEntry>>(text_ops));
  return std::nullopt;
}

}  // namespace

HarvestWithOriginsResult harvest(std::span<const std::string> paths,
                                 const HarvestSettings& settings) {
  // A second reading of standard input would find it drained and say the draw list is empty.
  if (std::count(paths.begin(), paths.end(), STANDARD_INPUT) > 1) {
    return HarvestError{std::string(STANDARD_INPUT) + ": standard input is named more than once"};
  }
  LabelHarvest harvest;
  for (const std::string& path : paths) {
    if (auto error = add_draw_list(harvest, path, settings)) {
      return std::move(*error);
    }
  }
  if (settings.samples) {
    add_sample_labels(harvest);
  }
  return std::move(harvest).take_entries();
}

HarvestResult labels_from(std::string_view path) {
  const std::string paths[] = {std::string(path)};
  auto harvested = harvest(paths, HarvestSettings{});
  if (auto* error = std::get_if<HarvestError>(&harvested)) {
    return std::move(*error);
  }
  std::vector<Label> labels;
  // The result is local, so the texts can be moved out of it; the origins are dropped with it.
  for (HarvestedLabel& entry : std::get<std::vector<HarvestedLabel>>(harvested)) {
    labels.push_back(std::move(entry.label));
  }
  return labels;
}

HarvestResult labels() {
  return labels_from(DRAW_LIST_PATH);
}

}  // namespace text_export_spike
