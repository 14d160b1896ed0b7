#include <korvane_paint/font.hpp>
#include <text_export_spike/text_export_spike.hpp>

#include <cstdio>

int main() {
  // Touch the records, the embedded font and the layout: enough to need every installed library.
  text_export_spike::Layouter layouter(true);
  const auto rows = layouter.lay(text_export_spike::Label{"installed", 12.0F, {}}, 1.0F, 8.0F);
  std::printf("%zu bytes of font, %zu row(s)\n", korvane_paint::ROBOTO.size(), rows.size());
  return rows.size() == 1 ? 0 : 1;
}
