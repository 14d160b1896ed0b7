#pragma once

// The built-in sample texts that the harvest adds after the draw lists, and the wrap widths over
// which their wrapped rows are swept. Constants only.

#include <array>
#include <optional>
#include <string_view>

namespace text_export_spike {

/// One row of the built-in sample table.
struct SampleLabel {
  std::string_view text;
  float size = 0.0F;
  std::optional<float> wrap_width;
};

/// The built-in sample texts, in the order in which the harvest takes them. The escapes spell
/// each non-ASCII character's UTF-8 bytes, so the table does not depend on the source encoding.
inline constexpr std::array<SampleLabel, 9> SAMPLE_LABELS{{
    {"AVATAR Wave To Ty Yo P. F. LT", 14.0F, std::nullopt},
    {"office affinity fluff affluent finally", 14.0F, std::nullopt},
    // U+03C4 Greek small letter tau.
    {"Transfer function H(s) = K / (1 + s\xCF\x84)", 13.0F, std::nullopt},
    // U+00B1 plus-minus, U+2192 rightwards arrow, U+00B7 middle dot, U+00B5 micro sign,
    // U+03A9 Greek capital omega, U+00B0 degree sign.
    {"\xC2\xB1"
     "5 V \xE2\x86\x92 3.3 V \xC2\xB7 10 \xC2\xB5"
     "F \xC2\xB7 47 k\xCE\xA9 \xC2\xB7 25 \xC2\xB0"
     "C",
     12.0F, std::nullopt},
    {"1,234.56 \xC2\xB7 0x7FFF_FFFF \xC2\xB7 v2.0.1-rc3", 12.0F, std::nullopt},
    {"The regulator keeps the rail within tolerance while the load steps from idle to full "
     "draw; the loop compensation trades overshoot for settling time.",
     12.0F, 180.0F},
    {"Sensor fusion: accelerometer, gyroscope and magnetometer feed an extended Kalman filter "
     "whose covariance is re-seeded on every calibration.",
     16.0F, 240.0F},
    {"Waveform AV-To-Ty kerning", 48.0F, std::nullopt},
    {"office affinity", 48.0F, std::nullopt},
}};

/// The wrap widths over which every sample row that has a wrap width is swept: every third
/// whole number from 60 up to and including 399.
inline constexpr int SWEEP_FIRST_WIDTH = 60;
inline constexpr int SWEEP_LAST_WIDTH = 399;
inline constexpr int SWEEP_STEP = 3;

}  // namespace text_export_spike
