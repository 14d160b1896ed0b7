#include "style_pages.hpp"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "page_script.hpp"

namespace text_export_spike::browser {
namespace {

// Each page holds its own copy of a font: a run with many distinct styles keeps no more than a
// few pages open at a time.
constexpr std::size_t MAX_OPEN_PAGES = 8;

}  // namespace

std::variant<StylePages::Page, CallError> StylePages::page_for(
    const std::string& style, readers::Clock::time_point deadline) {
  if (const auto found = pages_.find(style); found != pages_.end()) {
    return Page{found->second, false};
  }
  while (pages_.size() >= MAX_OPEN_PAGES) {
    forget(pages_.begin()->first, deadline);
  }
  auto opened = transport_.open_page(deadline);
  if (const auto* error = std::get_if<CallError>(&opened)) {
    return *error;
  }
  const PageId page = std::get<PageId>(opened);
  if (!style.empty()) {
    auto installed =
        transport_.evaluate(page, INSTALL_STYLE_SCRIPT, nlohmann::json(style).dump(), deadline);
    if (const auto* error = std::get_if<CallError>(&installed)) {
      transport_.close_page(page, deadline);
      return *error;
    }
  }
  pages_.emplace(style, page);
  return Page{page, true};
}

void StylePages::forget(const std::string& style, readers::Clock::time_point deadline) {
  const auto found = pages_.find(style);
  if (found == pages_.end()) {
    return;
  }
  transport_.close_page(found->second, deadline);
  pages_.erase(found);
}

void StylePages::forget_all(readers::Clock::time_point deadline) {
  while (!pages_.empty()) {
    forget(pages_.begin()->first, deadline);
  }
}

}  // namespace text_export_spike::browser
