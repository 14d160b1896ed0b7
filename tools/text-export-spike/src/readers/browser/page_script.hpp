#pragma once

// The scripts the reader runs in the browser's pages. Each is a function expression; the
// reader calls it with its arguments as JSON.

#include <string>
#include <string_view>

namespace text_export_spike::browser {

/// (styleText) => Promise: declares the documents' shared style once for the whole page and
/// loads every font face it declares, so that no later document waits for or reloads them.
extern const std::string_view INSTALL_STYLE_SCRIPT;

/// (documents, probe, advancePerEm) => Promise<reading[]>: parses each document as standalone
/// XML, puts its root into the page and reads where the browser put every character.
[[nodiscard]] std::string read_documents_script();

/// (probe, advancePerEm) => Promise<reading>: the same for the page's own document, when the
/// document was loaded as the page itself.
[[nodiscard]] std::string read_page_script();

}  // namespace text_export_spike::browser
