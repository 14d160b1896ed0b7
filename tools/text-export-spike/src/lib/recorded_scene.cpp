#include <text_export_spike/labels.hpp>

#include <filesystem>
#include <string>
#include <system_error>

#include "installed_scene.hpp"

namespace text_export_spike {

std::string recorded_scene_path() {
  std::error_code error;
  // The kernel's link names the program's own file with every link and ".." resolved, wherever
  // the installed tree was moved to.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto installed =
        (program.parent_path() / INSTALLED_SCENE_FROM_PROGRAM).lexically_normal();
    if (std::filesystem::is_regular_file(installed, error)) {
      return installed.string();
    }
  }
  return std::string(DRAW_LIST_PATH);
}

}  // namespace text_export_spike
