/*
 * Replaces a file so that its path holds either the old content or the complete new one. The
 * content goes to a temporary file, which gets its permissions, is synced and closed, and is then
 * renamed over the target. A failure at any step returns a message and success returns nullopt.
 */
#include <text_export_audit/output_file.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <text_export_spike/write_all.hpp>

namespace text_export_audit {
namespace {

std::string failure(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::string& path,
                                                 std::string_view content) {
  // Beside the target, so that the rename stays within one file system.
  std::string pattern = path + ".tmp-XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
  // null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return failure(path, errno);
  }
  const std::string temporary(name.data());
  // For use while the descriptor is open. The error comes in by value, before close and unlink can
  // change errno.
  const auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return failure(path, error);
  };
  // mkstemp makes the file readable by its owner only; a report is an ordinary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a mask of 022 this gives 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    return give_up(errno);
  }
  if (const auto error = text_export_spike::write_all(fd, content)) {
    return give_up(*error);
  }
  // Synced before the rename, so that a crash cannot leave the target's name on content that never
  // reached the disk.
  if (::fsync(fd) != 0) {
    return give_up(errno);
  }
  if (::close(fd) != 0) {
    // The descriptor must not be closed a second time, so give_up is no use from here on. errno is
    // saved before unlink can overwrite it.
    const int error = errno;
    ::unlink(temporary.c_str());
    return failure(path, error);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return failure(path, error);
  }
  return std::nullopt;
}

}  // namespace text_export_audit
