/*
 * Writes the whole of `bytes` to a descriptor, repeating after partial writes and interrupted
 * calls, and gives the `errno` of the first other failure.
 */
#include <text_export_spike/write_all.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace text_export_spike {

std::optional<int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace text_export_spike
