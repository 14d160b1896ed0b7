#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace text_export_spike {

/// The font size of text operation `op_index` (counted among all the operations) of a draw list
/// that has been read whole, as its text writes it ("1e39"); nothing when the operation is no
/// text operation or the document is not as the draw-list reader accepted it. A view into
/// `document`.
[[nodiscard]] std::optional<std::string_view> written_font_size(std::string_view document,
                                                                std::size_t op_index);

}  // namespace text_export_spike
