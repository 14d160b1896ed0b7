#pragma once

#include <string_view>

namespace text_export_report {

/// The page's policy: nothing may be fetched; only the page's own inline style and script run,
/// and pictures may only be data. A policy in a meta element cannot forbid framing, which a
/// local file does not need.
extern const std::string_view CONTENT_SECURITY_POLICY;

/// The page's style sheet, written inline.
extern const std::string_view STYLE;

/// Sorting, the failing-only toggle and the text filter. The state can also be given in the
/// address's fragment, e.g. `report.html#sort=size&order=asc&failing=1&filter=pin`, so that a
/// view can be linked to.
extern const std::string_view SCRIPT;

}  // namespace text_export_report
