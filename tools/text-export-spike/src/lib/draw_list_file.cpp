#include "draw_list_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <utf8/utf8.hpp>

namespace text_export_spike {
namespace {

FileReadError os_error(int error) {
  return FileReadError{std::string(std::strerror(error)) + " (os error " + std::to_string(error) +
                       ")"};
}

// Closes the descriptor it opened on every way out of read_utf8_file; standard input, which
// the program did not open, stays open.
class FileDescriptor {
 public:
  explicit FileDescriptor(const std::string& path)
      : fd_(path == STANDARD_INPUT ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
        owned_(path != STANDARD_INPUT) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (owned_ && fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
  bool owned_;
};

FileReadError too_large(std::uint64_t max_size) {
  return FileReadError{"larger than the limit of " + std::to_string(max_size) + " bytes"};
}

}  // namespace

std::variant<std::string, FileReadError> read_utf8_file(const std::string& path,
                                                        std::uint64_t max_size) {
  const FileDescriptor file(path);
  if (file.get() < 0) {
    return os_error(errno);
  }
  std::string content;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
    if (static_cast<std::uint64_t>(info.st_size) > max_size) {
      return too_large(max_size);
    }
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_error(errno);
    }
    if (got == 0) {
      break;
    }
    // Devices and pipes report no size: the limit is checked as their content arrives.
    if (static_cast<std::uint64_t>(got) > max_size - content.size()) {
      return too_large(max_size);
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (const std::size_t valid = utf8::valid_prefix_length(content); valid < content.size()) {
    // Placed as the draw list's own refusals are: the line and the column of the bad byte.
    return FileReadError{text_error::describe(
        content, text_error::Error{"stream did not contain valid UTF-8", valid + 1},
        text_error::Column::BytesBefore)};
  }
  return content;
}

}  // namespace text_export_spike
