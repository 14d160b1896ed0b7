#pragma once

// What every reader that drives a real browser shares: its settings, what it tells about the
// browser it started, and the font probe by which it tells whether the embedded font was used.
// Each browser adds only how it is started and spoken to (see chromium_reader.hpp and
// firefox_reader.hpp).
//
// A browser reader starts one headless browser per page it lays out at once (`pages`), each
// with a fresh temporary profile and no network, and keeps them for every batch it is given.
// Documents that share a style (and so the embedded font) are read many to a page, the font loaded
// once per page. A browser that does not start within `start_time_limit`, or that crashes, is
// killed or gives no answer to a page of documents within `batch_time_limit`, fails the reader with
// a message that names the documents and the reason; every browser of the reader and everything
// they started are then killed and reaped, and their profiles are removed.

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <ink_measure/ink_measure.hpp>
#include <text_export_spike/drawing_reader.hpp>
#include <text_export_spike/reader.hpp>

namespace text_export_spike {

/// How the browsers draw the embedded font's glyphs, as the ink measurement models them:
/// FreeType's light hinting up to 256 pixels an em, larger glyphs unhinted (drawn as paths).
/// Measured on Chromium's pictures of the recorded scene's rows at 8 device pixels a point: with
/// this model every glyph scores above 0.99 and its baseline lands within 0.02 pt of the
/// document's; without hinting, the baselines of glyphs at up to 16 pt are found up to 0.11 pt
/// off. Firefox's pictures fit it as well (the ink reading tests hold both to it).
inline constexpr ink_measure::InkOptions BROWSER_INK_MODEL{ink_measure::Hinting::Light, 256.0,
                                                           ink_measure::InkOptions{}.least_score,
                                                           ink_measure::InkOptions{}.search_ems};

struct BrowserOptions {
  /// The browser program itself (each browser's options name its Debian path).
  std::filesystem::path executable;
  /// From the program's start until it answers: a cold start of either browser takes seconds,
  /// on a loaded machine tens of them.
  std::chrono::milliseconds start_time_limit{120'000};
  /// For one page of documents (`documents_per_page` of them, or one document alone), from the
  /// request until the browser's answer.
  std::chrono::milliseconds batch_time_limit{60'000};
  /// Documents laid out in one page at a time.
  std::size_t documents_per_page = 200;
  /// Loads every document as a page of its own, as a browser opens an exported file: the
  /// reference the batched way is checked against, and far slower.
  bool one_page_per_document = false;
  /// Pages laid out at once, each in a browser of its own (a browser lays its pages out on one
  /// thread), each given a contiguous share of every batch: the cores the reader may keep busy.
  /// The readings are the same for any number.
  std::size_t pages = 1;
};

/// A reader that drives a browser. Besides the contract it tells which process and profile it
/// uses, so that a caller can watch them (with many pages, those of the first browser, which
/// runs as long as the reader).
class BrowserReader : public DrawingReader {
 public:
  [[nodiscard]] virtual pid_t browser_process() const = 0;
  [[nodiscard]] virtual std::filesystem::path profile_directory() const = 0;

  /// One picture per document, in the same order, drawn at `scale` device pixels per CSS pixel
  /// (a document's user unit is a CSS pixel unless its root scales it). Documents are laid out
  /// many to a picture, in pages of their own, apart from those that `read` uses. A document's
  /// own fault is a problem of its picture, and a scale that is not a positive number up to 64
  /// one of every picture; a failure is as for `read`.
  [[nodiscard]] DrawResult draw(std::span<const Document> documents, double scale) override = 0;

  [[nodiscard]] ink_measure::InkOptions ink_model() const final { return BROWSER_INK_MODEL; }
};

/// The probe text the reader lays out to tell whether the embedded font was used.
inline constexpr std::string_view FONT_PROBE = "Hamburgefonstiv";

/// The advance of `text` in the embedded font per unit of font size, shaped with HarfBuzz
/// without hinting: what a reader that uses the font must give, up to its rounding.
[[nodiscard]] double embedded_advance_per_em(std::string_view text);

}  // namespace text_export_spike
