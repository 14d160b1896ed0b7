#include "transport.hpp"

namespace text_export_spike::browser {
namespace {

const char* const NO_PICTURES = "this browser's reader takes no pictures";

}  // namespace

std::optional<CallError> Transport::set_view(const PageId&, const View&,
                                             readers::Clock::time_point) {
  return CallError{CallError::Kind::refused, NO_PICTURES};
}

std::variant<std::vector<std::uint8_t>, CallError> Transport::capture(const PageId&, const Clip&,
                                                                      readers::Clock::time_point) {
  return CallError{CallError::Kind::refused, NO_PICTURES};
}

}  // namespace text_export_spike::browser
