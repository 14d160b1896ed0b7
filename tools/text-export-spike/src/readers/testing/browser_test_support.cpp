#include "browser_test_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <hb.h>
#include <korvane_paint/font.hpp>

namespace text_export_spike::testing {

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

double advance_per_em(std::string_view text) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(korvane_paint::ROBOTO.data()),
                                   static_cast<unsigned>(korvane_paint::ROBOTO.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const auto upem = static_cast<int>(hb_face_get_upem(face));
  hb_font_set_scale(font, upem, upem);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  double advance = 0;
  for (unsigned i = 0; i < count; ++i) {
    advance += positions[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return upem == 0 ? 0.0 : advance / upem;
}

std::vector<std::string> live_processes(pid_t group, const std::filesystem::path& profile) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat_file(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    char state = 0;
    long parent = 0;
    long process_group = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &process_group) !=
        3) {
      continue;
    }
    std::ifstream command_file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(command_file)), {});
    const bool ours = process_group == group ||
                      (!profile.empty() && command.find(profile.string()) != std::string::npos);
    if (ours && state != 'Z') {
      found.push_back(name + " " + state + " " + command.substr(0, 80));
    }
  }
  return found;
}

}  // namespace text_export_spike::testing
