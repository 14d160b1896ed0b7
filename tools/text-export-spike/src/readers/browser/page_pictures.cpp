#include "page_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include <ink_measure/ink_measure.hpp>
#include <text_export_spike/base64.hpp>
#include <text_export_spike/reader.hpp>

#include "page_reading.hpp"

namespace text_export_spike::browser {
namespace {

using Json = nlohmann::json;
using readers::Clock;

// The largest picture in device pixels, the size of the window the page is shown in at every
// scale, and the most documents sent to be laid out at a time: the page holds no more than one
// picture's documents.
constexpr double PICTURE_WIDTH = 8192.0;
constexpr double PICTURE_HEIGHT = 4096.0;
constexpr std::size_t MOST_LAID_OUT = 64;
// A browser draws at no larger scale; beyond it a page's pixels would not fit in memory.
constexpr double LARGEST_SCALE = 64.0;
// Room around a text's box, in ems of its height, for ink that leaves its box (accents, tails).
constexpr double INK_ROOM = 0.25;
// CSS pixels between two documents, so that one's ink never reaches into the next one's box.
constexpr int GAP = 8;

// Lays documents out one under the other from the page's top, until the next one would pass
// `height`, and tells for each its root's user space (its screen matrix) and the box of its
// text (or of the outlines drawn for it) in CSS pixels; a document the browser refuses takes no
// room.
constexpr std::string_view LAY_OUT_SCRIPT = R"JS(async (documents, height, gap) => {
  const SVG = 'http://www.w3.org/2000/svg';
  document.documentElement.style.margin = '0';
  document.body.style.margin = '0';
  let host = document.getElementById('pictures');
  if (!host) {
    host = document.createElement('div');
    host.id = 'pictures';
    host.style.cssText = 'position:absolute;left:0;top:0';
    document.body.appendChild(host);
  }
  host.replaceChildren();
  scrollTo(0, 0);
  const parser = new DOMParser();
  const placed = [];
  let top = 0;
  for (const source of documents) {
    const parsed = parser.parseFromString(source, 'image/svg+xml');
    const root = parsed.documentElement;
    if (parsed.getElementsByTagNameNS('*', 'parsererror').length > 0 ||
        root.namespaceURI !== SVG || root.localName !== 'svg') {
      placed.push('the browser refused the document');
      continue;
    }
    const frame = document.createElement('div');
    frame.style.cssText = 'position:absolute;left:0;top:' + top + 'px';
    const shown = frame.appendChild(document.importNode(root, true));
    host.appendChild(frame);
    const bottom = top + Math.ceil(shown.getBoundingClientRect().height);
    if (bottom > height && placed.length > 0) {
      frame.remove();
      break;
    }
    placed.push(shown);
    top = bottom + gap;
  }
  await document.fonts.ready;
  return placed.map((root) => {
    if (typeof root === 'string') return {refused: root};
    const m = root.getScreenCTM();
    const box = root.getBoundingClientRect();
    let text = null;
    // The row is a text element, or the group of outlines that an aria-label names.
    for (const element of root.querySelectorAll('text, g[aria-label]')) {
      const r = element.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      text = text ? [Math.min(text[0], r.left), Math.min(text[1], r.top),
                     Math.max(text[2], r.right), Math.max(text[3], r.bottom)]
                  : [r.left, r.top, r.right, r.bottom];
    }
    return {matrix: m ? [m.a, m.b, m.c, m.d, m.e, m.f] : null,
            root: [box.left, box.top, box.right, box.bottom], text};
  });
})JS";

std::string scale_text(double scale) {
  return Json(scale).dump();
}

DocumentPicture problem_picture(std::string problem) {
  DocumentPicture picture;
  picture.problems.push_back(std::move(problem));
  return picture;
}

// Where one laid-out document's text is, in whole CSS pixels, and its user space.
struct LaidOut {
  bool has_text = false;
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double a = 1.0;  // CSS pixels per user unit
  double d = 1.0;
  double e = 0.0;  // CSS position of the user-space origin
  double f = 0.0;
};

// The `count` numbers of a JSON array, or nothing.
template <std::size_t count>
std::optional<std::array<double, count>> numbers(const Json& value) {
  if (!value.is_array() || value.size() != count) {
    return std::nullopt;
  }
  std::array<double, count> out{};
  for (std::size_t i = 0; i < count; ++i) {
    if (!value[i].is_number() || !std::isfinite(value[i].get<double>())) {
      return std::nullopt;
    }
    out[i] = value[i].get<double>();
  }
  return out;
}

std::variant<LaidOut, std::string> laid_out(const Json& value, const View& view) {
  if (!value.is_object()) {
    return std::string("the browser gave no layout of the document");
  }
  if (const auto refused = value.find("refused"); refused != value.end() && refused->is_string()) {
    return refused->get<std::string>();
  }
  const auto matrix = numbers<6>(value.value("matrix", Json()));
  const auto root = numbers<4>(value.value("root", Json()));
  if (!matrix || !root) {
    return std::string("the browser gave no user space of the document");
  }
  const auto [a, b, c, d, e, f] = *matrix;
  if (b != 0.0 || c != 0.0 || !(a > 0.0) || !(d > 0.0)) {
    return std::string("the document's user space is turned or mirrored on the screen");
  }
  LaidOut out;
  out.a = a;
  out.d = d;
  out.e = e;
  out.f = f;
  const Json text_box = value.value("text", Json());
  if (text_box.is_null()) {
    return out;  // nothing drawn: an empty picture
  }
  const auto text = numbers<4>(text_box);
  if (!text) {
    return std::string("the browser gave no box of the document's text");
  }
  if ((*root)[2] > view.width || (*root)[3] > view.height) {
    return "the document is larger than a picture at this scale (" + std::to_string(view.width) +
           " x " + std::to_string(view.height) + " CSS pixels)";
  }
  const double room = std::ceil(((*text)[3] - (*text)[1]) * INK_ROOM);
  // The text's box and its room for ink, kept inside the document's own box.
  out.left = std::max(std::floor((*root)[0]), std::floor((*text)[0] - room));
  out.top = std::max(std::floor((*root)[1]), std::floor((*text)[1] - room));
  out.right = std::min(std::ceil((*root)[2]), std::ceil((*text)[2] + room));
  out.bottom = std::min(std::ceil((*root)[3]), std::ceil((*text)[3] + room));
  out.has_text = out.right > out.left && out.bottom > out.top;
  return out;
}

// The part of the picture whose top-left corner is CSS point (x, y) that shows `document`, in
// the picture's device pixels (clipped to the picture when it is decoded).
ink_measure::PictureCut cut_of(double x, double y, const LaidOut& document, double scale) {
  if (!document.has_text) {
    return {};
  }
  return ink_measure::PictureCut{static_cast<int>(std::lround((document.left - x) * scale)),
                                 static_cast<int>(std::lround((document.top - y) * scale)),
                                 static_cast<int>(std::lround((document.right - x) * scale)),
                                 static_cast<int>(std::lround((document.bottom - y) * scale))};
}

// `document`'s picture: `raster`, cut at `cut` out of the picture whose top-left corner is CSS
// point (x, y), placed in the root's user units.
DocumentPicture placed(ink_measure::Raster raster, const ink_measure::PictureCut& cut, double x,
                       double y, const LaidOut& document, double scale) {
  DocumentPicture out;
  out.placement.scale = scale * document.a;
  if (!document.has_text) {
    out.placement.left = -document.e / document.a;
    out.placement.top = -document.f / document.d;
    return out;
  }
  // An empty cut: the browser's picture ends before the document's text, nothing of it drawn.
  out.raster = std::move(raster);
  // The cut's top-left corner in CSS pixels, then in the root's user units.
  const double corner_x = x + std::max(0, cut.left) / scale;
  const double corner_y = y + std::max(0, cut.top) / scale;
  out.placement.left = (corner_x - document.e) / document.a;
  out.placement.top = (corner_y - document.f) / document.d;
  return out;
}

}  // namespace

View PagePictures::view() const {
  return View{static_cast<int>(PICTURE_WIDTH / scale_), static_cast<int>(PICTURE_HEIGHT / scale_),
              scale_};
}

PagePictures::PagePictures(std::string_view name, const BrowserOptions& options,
                           Transport& transport)
    : name_(name), options_(options), transport_(transport), pages_(transport) {}

std::variant<std::vector<DocumentPicture>, std::string> PagePictures::draw(
    std::span<const Document> documents, double scale) {
  if (!std::isfinite(scale) || !(scale > 0.0) || scale > LARGEST_SCALE) {
    return std::vector<DocumentPicture>(
        documents.size(),
        problem_picture("the device scale " + scale_text(scale) +
                        " is not a positive number up to " + scale_text(LARGEST_SCALE)));
  }
  if (scale != scale_) {
    pages_.forget_all(Clock::now() + options_.batch_time_limit);
    scale_ = scale;
  }
  std::vector<DocumentPicture> pictures(documents.size());
  std::vector<std::size_t> not_utf8;
  for (const StyleGroup& group :
       group_by_style(documents, options_.one_page_per_document, not_utf8)) {
    const std::span<const StyledMember> members = group.members;
    for (std::size_t first = 0; first < members.size();) {
      auto drawn = draw_some(group.style, members.subspan(first), pictures);
      if (auto* failed = std::get_if<std::string>(&drawn)) {
        return std::move(*failed);
      }
      first += std::get<std::size_t>(drawn);
    }
  }
  for (const std::size_t index : not_utf8) {
    pictures[index] = problem_picture("the document is not valid UTF-8");
  }
  return pictures;
}

std::variant<std::size_t, std::string> PagePictures::draw_some(
    const std::string& style, std::span<const StyledMember> members,
    std::vector<DocumentPicture>& pictures) {
  const auto deadline = Clock::now() + options_.batch_time_limit;
  const auto stop = [&](const CallError& error, std::size_t count) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < count; ++i) {
      indices.push_back(members[i].index);
    }
    return name_ + " failed while drawing " + describe_documents(indices) + ": " +
           failure_text(error, options_.batch_time_limit);
  };
  // A page that crashed or refused is dropped, and what it was drawing is that document's
  // problem: the first document alone, so that the others are tried again in a fresh page.
  const auto drop = [&](const CallError& error) -> std::variant<std::size_t, std::string> {
    if (error.kind != CallError::Kind::crashed && error.kind != CallError::Kind::refused) {
      return stop(error, std::min(members.size(), MOST_LAID_OUT));
    }
    pages_.forget(style, deadline);
    pictures[members.front().index] =
        problem_picture("the browser could not draw the document: " + error.message);
    return std::size_t{1};
  };

  auto page = pages_.page_for(style, deadline);
  if (const auto* error = std::get_if<CallError>(&page)) {
    return drop(*error);
  }
  const StylePages::Page& opened = std::get<StylePages::Page>(page);
  if (opened.opened) {
    if (auto failed = transport_.set_view(opened.id, view(), deadline)) {
      return drop(*failed);
    }
  }
  Json bodies = Json::array();
  for (std::size_t i = 0; i < std::min(members.size(), MOST_LAID_OUT); ++i) {
    bodies.push_back(members[i].body);
  }
  const View shown = view();
  auto answer = transport_.evaluate(
      opened.id, LAY_OUT_SCRIPT,
      bodies.dump() + "," + std::to_string(shown.height) + "," + std::to_string(GAP), deadline);
  if (const auto* error = std::get_if<CallError>(&answer)) {
    return drop(*error);
  }
  const Json& value = std::get<Json>(answer);
  if (!value.is_array() || value.empty() || value.size() > bodies.size()) {
    return drop(CallError{CallError::Kind::refused, "the browser gave no layout of the documents"});
  }
  std::vector<std::variant<LaidOut, std::string>> layouts;
  Clip clip{0.0, 0.0, 0.0, 0.0};
  bool any_text = false;
  for (const Json& entry : value) {
    layouts.push_back(laid_out(entry, shown));
    if (const auto* document = std::get_if<LaidOut>(&layouts.back());
        document != nullptr && document->has_text) {
      if (!any_text) {
        clip = Clip{document->left, document->top, 0.0, 0.0};
      }
      const double right = std::max(clip.x + clip.width, document->right);
      const double bottom = std::max(clip.y + clip.height, document->bottom);
      clip.x = std::min(clip.x, document->left);
      clip.y = std::min(clip.y, document->top);
      clip.width = right - clip.x;
      clip.height = bottom - clip.y;
      any_text = true;
    }
  }
  // Each document's part is cut out as the picture is decoded: the whole picture, of a page's
  // size, is never held.
  std::vector<ink_measure::PictureCut> cuts;
  for (const auto& layout : layouts) {
    const auto* document = std::get_if<LaidOut>(&layout);
    cuts.push_back(document == nullptr ? ink_measure::PictureCut{}
                                       : cut_of(clip.x, clip.y, *document, scale_));
  }
  std::vector<ink_measure::Raster> rasters(layouts.size());
  if (any_text) {
    auto captured = transport_.capture(opened.id, clip, deadline);
    if (const auto* error = std::get_if<CallError>(&captured)) {
      return drop(*error);
    }
    auto decoded =
        ink_measure::coverage_cuts_from_png(std::get<std::vector<std::uint8_t>>(captured), cuts);
    if (auto* failed = std::get_if<std::string>(&decoded)) {
      return drop(CallError{CallError::Kind::refused, *failed});
    }
    rasters = std::get<std::vector<ink_measure::Raster>>(std::move(decoded));
  }
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    DocumentPicture& out = pictures[members[i].index];
    if (const auto* problem = std::get_if<std::string>(&layouts[i])) {
      out = problem_picture(*problem);
    } else {
      out = placed(std::move(rasters[i]), cuts[i], clip.x, clip.y, std::get<LaidOut>(layouts[i]),
                   scale_);
    }
  }
  return layouts.size();
}

}  // namespace text_export_spike::browser
