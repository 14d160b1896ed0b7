#pragma once

#include <string>
#include <string_view>

namespace text_export_spike {

/// Which labels a run keeps: those whose text holds `part`. By default letters match whatever
/// their case, as in the HTML report's filter: both sides are lowered character by character
/// (Unicode's simple lowercase mapping, so "ÉCROU" finds "écrou"; ill-formed bytes compare as
/// U+FFFD). `exact_case` compares the bytes as written.
class TextFilter {
 public:
  TextFilter(std::string part, bool exact_case);

  [[nodiscard]] bool keeps(std::string_view text) const;

 private:
  bool exact_case_;
  /// The part as written when the case is exact, else lowered.
  std::string part_;
};

}  // namespace text_export_spike
