/*
 * Finds the first runnable program, trying the fixed paths in order and then each name through all
 * the folders of a colon-separated list, so an earlier name in a late folder wins over a later
 * name.
 */
#include <text_export_spike/readers/program_search.hpp>

#include <unistd.h>

#include <algorithm>

namespace text_export_spike::readers {
namespace {

bool runnable(const std::filesystem::path& program) {
  std::error_code error;
  return std::filesystem::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_program(const ProgramSearch& search,
                                                  std::string_view path_variable) {
  for (const std::filesystem::path& fixed : search.fixed) {
    if (runnable(fixed)) {
      return fixed;
    }
  }
  for (const std::string& name : search.on_path) {
    std::size_t start = 0;
    // The last folder has no colon after it: `colon` becomes the size, and `start` then passes it
    // and ends the loop.
    while (start <= path_variable.size()) {
      const std::size_t colon = std::min(path_variable.find(':', start), path_variable.size());
      const std::filesystem::path folder(path_variable.substr(start, colon - start));
      start = colon + 1;
      // Empty and relative entries are skipped, not resolved against the working directory.
      if (folder.is_absolute() && runnable(folder / name)) {
        return folder / name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace text_export_spike::readers
