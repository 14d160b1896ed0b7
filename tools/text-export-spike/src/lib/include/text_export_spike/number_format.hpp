#pragma once

// The two ways in which the tool writes a 32-bit float: as SVG markup takes it, and in the debug
// form of debug_row's line. Both give the shortest digits that read back to the same float.
// Pure functions; never fail.

#include <string>

namespace text_export_spike {

/// Appends `value` as SVG markup writes numbers: the shortest digits that read back to the same
/// 32-bit float, in plain positional notation (never an exponent), with no fractional part when
/// the value is integral: 10, 13.5, 0.1, 1000000000000000000000000000000, 0.0000000001, -0.
/// NaN is "NaN" and infinity "inf" (with "-" when negative).
void append_svg_number(std::string& out, float value);
[[nodiscard]] std::string svg_number(float value);

/// The debug form of a 32-bit float: the shortest round-trip digits, positional with at least
/// one digit after the point for 0 and for magnitudes in [float(0.0001), float(1e16)), exponent
/// form otherwise (5e-5, 1.25e-7, 2e16). NaN is "NaN" and infinity "inf".
void append_debug_float(std::string& out, float value);
[[nodiscard]] std::string debug_float(float value);

}  // namespace text_export_spike
