/*
 * Loads a whole file into memory under a byte limit and returns it only when its bytes are
 * well-formed UTF-8. The read loop collects the content first, and the validator then scans the
 * finished string. Failures come back as error values in the variant, and the descriptor is closed
 * on each return path.
 */
#include "draw_list_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace text_export_spike {
namespace {

FileReadError os_error(int error) {
  return FileReadError{std::string(std::strerror(error)) + " (os error " + std::to_string(error) +
                       ")"};
}

// Closes the descriptor on every way out of read_utf8_file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

FileReadError too_large(std::uint64_t max_size) {
  return FileReadError{"larger than the limit of " + std::to_string(max_size) + " bytes"};
}

}  // namespace

std::variant<std::string, FileReadError> read_utf8_file(const std::string& path,
                                                        std::uint64_t max_size) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    return os_error(errno);
  }
  std::string content;
  struct stat info {};
  // The reported size only allows an early refusal and a single allocation. If fstat fails or
  // gives 0, the read loop still enforces the limit.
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
      // A signal arrived before any byte was read, so nothing is lost by retrying.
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
    // Appending only after the check keeps content.size() at or below max_size, so the subtraction
    // above cannot wrap. With a limit of 10 and 8 bytes held, 2 more fit and 3 are refused.
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (!is_valid_utf8(content)) {
    return FileReadError{"stream did not contain valid UTF-8"};
  }
  return content;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  const auto continuation = [](unsigned char byte) { return (byte & 0xC0U) == 0x80U; };
  while (p < end) {
    // Draw lists are mostly ASCII: eight bytes at a time while none has its high bit set.
    while (end - p >= 8) {
      std::uint64_t word = 0;
      // memcpy allows any alignment of p, and the mask is the same for each byte, so byte order
      // does not matter.
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080U) != 0) {
        break;
      }
      p += sizeof word;
    }
    if (p == end) {
      break;
    }
    const unsigned char lead = *p;
    if (lead < 0x80U) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the refusal, as
    // do stray continuation bytes.
    if (lead >= 0xC2U && lead <= 0xDFU) {
      length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      length = 3;
      low = lead == 0xE0U ? 0xA0U : 0x80U;   // no overlong forms
      high = lead == 0xEDU ? 0x9FU : 0xBFU;  // no surrogates
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      length = 4;
      low = lead == 0xF0U ? 0x90U : 0x80U;   // no overlong forms
      high = lead == 0xF4U ? 0x8FU : 0xBFU;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // The length test comes first so that p[1] is never read past the end. ED A0 80 fails here,
    // because A0 is above the 9F set for ED.
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
      return false;
    }
    for (std::size_t k = 2; k < length; ++k) {
      if (!continuation(p[k])) {
        return false;
      }
    }
    p += length;
  }
  return true;
}

}  // namespace text_export_spike
