#pragma once

#include <string_view>

namespace text_export_report {

/// The page's policy: nothing may be fetched; only the page's own inline style and script run,
/// and pictures may only be data. A policy in a meta element cannot forbid framing, which a
/// local file does not need.
extern const std::string_view CONTENT_SECURITY_POLICY;

/// The page's style sheet, written inline.
extern const std::string_view STYLE;

/// Sorting, the failing-only toggle and the text filter, and drawing each row's picture as it
/// comes into view. The view is kept in the address's fragment, e.g.
/// `report.html#sort=size&order=asc&failing=1&filter=pin`: every change writes it, and a
/// fragment given or edited restores it, so that a view can be linked to.
extern const std::string_view SCRIPT;

}  // namespace text_export_report
