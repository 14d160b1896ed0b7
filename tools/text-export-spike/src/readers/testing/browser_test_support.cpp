#include "browser_test_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <text_export_spike/chromium_reader.hpp>

namespace text_export_spike::testing {

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

double advance_per_em(std::string_view text) {
  return embedded_advance_per_em(text);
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
