#include <text_export_audit/output_file.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <variant>

#include <text_export_spike/write_all.hpp>

namespace text_export_audit {
namespace {

std::string failure(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

// The folder a new file at `path` goes into.
std::string folder_of(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Where the atomic write puts its file: the file a symbolic link names, so that renaming over
// it replaces the file and keeps the link.
std::variant<std::string, int> rename_target(const std::string& path) {
  std::error_code error;
  const auto resolved = std::filesystem::weakly_canonical(path, error);
  if (error) {
    return error.value();
  }
  return resolved.string();
}

// Hands what `write` makes to `fd` piece by piece; the first error of a write, if any, after
// which nothing more is written.
std::optional<int> write_through(int fd, const OutputWriter& write) {
  std::optional<int> error;
  text_export_spike::TextSink sink([fd, &error](std::string_view piece) {
    if (!error) {
      error = text_export_spike::write_all(fd, piece);
    }
  });
  write(sink);
  sink.finish();
  return error;
}

std::optional<std::string> write_directly(const std::string& path, const OutputWriter& write) {
  // No O_TRUNC and no O_CREAT: the path names something that exists and is not a file.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return failure(path, errno);
  }
  if (const auto error = write_through(fd, write)) {
    ::close(fd);
    return failure(path, *error);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    return failure(path, errno);
  }
  return std::nullopt;
}

void forget(PendingFiles& pending, const std::string& temporary) {
  const std::lock_guard lock(pending.mutex);
  std::erase(pending.paths, temporary);
}

std::optional<std::string> write_atomically(const std::string& path, const std::string& target,
                                            const OutputWriter& write, PendingFiles& pending) {
  // Beside the target, so that the rename stays within one file system.
  std::string name = target + ".tmp-XXXXXX";
  int fd = -1;
  {
    const std::lock_guard lock(pending.mutex);
    fd = ::mkstemp(name.data());
    if (fd < 0) {
      return failure(path, errno);
    }
    pending.paths.push_back(name);
  }
  const std::string temporary = name;
  const auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    forget(pending, temporary);
    return failure(path, error);
  };
  // mkstemp makes the file readable by its owner only; a report is an ordinary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    return give_up(errno);
  }
  if (const auto error = write_through(fd, write)) {
    return give_up(*error);
  }
  if (::fsync(fd) != 0) {
    return give_up(errno);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    forget(pending, temporary);
    return failure(path, error);
  }
  const int renamed = std::rename(temporary.c_str(), target.c_str());
  const int error = errno;
  if (renamed != 0) {
    ::unlink(temporary.c_str());
  }
  forget(pending, temporary);
  return renamed == 0 ? std::nullopt : std::optional(failure(path, error));
}

}  // namespace

std::optional<std::string> check_output_path(const std::string& path) {
  struct stat found {};
  if (::stat(path.c_str(), &found) == 0) {
    if (S_ISDIR(found.st_mode)) {
      return failure(path, EISDIR);
    }
    if (!S_ISREG(found.st_mode)) {
      return ::access(path.c_str(), W_OK) == 0 ? std::nullopt : std::optional(failure(path, errno));
    }
  } else if (errno != ENOENT) {
    return failure(path, errno);
  }
  // A new or replaced file is made in the folder of the file the path names.
  const auto target = rename_target(path);
  if (const int* error = std::get_if<int>(&target)) {
    return failure(path, *error);
  }
  const std::string folder = folder_of(std::get<std::string>(target));
  struct stat parent {};
  if (::stat(folder.c_str(), &parent) != 0) {
    return failure(path, errno);
  }
  if (!S_ISDIR(parent.st_mode)) {
    return failure(path, ENOTDIR);
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return failure(path, errno);
  }
  return std::nullopt;
}

std::optional<std::string> write_output_file(const std::string& path, const OutputWriter& write,
                                             PendingFiles& pending) {
  struct stat found {};
  if (::stat(path.c_str(), &found) == 0) {
    if (S_ISDIR(found.st_mode)) {
      return failure(path, EISDIR);
    }
    if (!S_ISREG(found.st_mode)) {
      return write_directly(path, write);
    }
  } else if (errno != ENOENT) {
    return failure(path, errno);
  }
  const auto target = rename_target(path);
  if (const int* error = std::get_if<int>(&target)) {
    return failure(path, *error);
  }
  return write_atomically(path, std::get<std::string>(target), write, pending);
}

std::optional<std::string> write_output_file(const std::string& path, std::string_view content,
                                             PendingFiles& pending) {
  return write_output_file(
      path, [content](text_export_spike::TextSink& out) { out += content; }, pending);
}

}  // namespace text_export_audit
