#include <text_export_spike/labels.hpp>

#include <korvane_paint/record.hpp>

#include <optional>
#include <type_traits>
#include <utility>

#include "draw_list_file.hpp"

namespace text_export_spike {
namespace {

// Only the three text operations carry labels; every other operation was read in full and is
// dropped here.
void add_text_labels(LabelHarvest& harvest, std::vector<korvane_paint::DrawOp>& operations) {
  for (korvane_paint::DrawOp& operation : operations) {
    std::visit(
        [&harvest](auto& op) {
          using Op = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<Op, korvane_paint::ops::Text> ||
                        std::is_same_v<Op, korvane_paint::ops::RotatedText>) {
            harvest.add_label(Label{std::move(op.text), op.font.size, std::nullopt});
          } else if constexpr (std::is_same_v<Op, korvane_paint::ops::TextWrapped>) {
            harvest.add_label(Label{std::move(op.text), op.font.size, op.max_width});
          }
        },
        operation);
  }
}

}  // namespace

HarvestResult labels_from(std::string_view path) {
  const std::string path_text(path);
  auto content = read_utf8_file(path_text);
  if (const auto* error = std::get_if<FileReadError>(&content)) {
    return HarvestError{path_text + ": " + error->reason};
  }
  auto draw_list = korvane_paint::read_draw_list(std::get<std::string>(content));
  if (const auto* error = std::get_if<korvane_paint::DrawListError>(&draw_list)) {
    return HarvestError{path_text + ": " + error->message};
  }
  LabelHarvest harvest;
  add_text_labels(harvest, std::get<std::vector<korvane_paint::DrawOp>>(draw_list));
  add_sample_labels(harvest);
  return std::move(harvest).take_labels();
}

HarvestResult labels() {
  return labels_from(DRAW_LIST_PATH);
}

}  // namespace text_export_spike
