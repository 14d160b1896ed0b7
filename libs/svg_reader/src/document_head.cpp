#include "document_head.hpp"

namespace svg_reader {

DocumentHead::DocumentHead(std::string_view text) : read_(std::make_unique<Read>()) {
  read_->scan = scan_head(text);
  // Reserved first: each set-aside text points into the vector.
  read_->sheets.reserve(read_->scan.set_aside.size());
  for (SetAsideText& set_aside : read_->scan.set_aside) {
    read_->sheets.emplace_back().add(set_aside.text);
    set_aside.sheet = &read_->sheets.back();
  }
}

DocumentHead::~DocumentHead() = default;

std::string_view DocumentHead::text() const {
  return read_->scan.text;
}

}  // namespace svg_reader
