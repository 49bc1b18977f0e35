#include "tools/levelgen/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cratory::levelgen {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something else";
}

std::string TooLarge(std::int64_t bytes) {
  return "too large for a levels or solutions file: " + std::to_string(bytes) +
         " bytes or more, at most " + std::to_string(kMaxInputBytes);
}

// A regular file's bytes; the file may have grown since it was looked at, so
// the read stops one byte past the bound.
std::optional<std::string> ReadBounded(int fd, std::string* error) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read";
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (static_cast<std::int64_t>(text.size()) > kMaxInputBytes) {
      *error = TooLarge(static_cast<std::int64_t>(text.size()));
      return std::nullopt;
    }
  }
}

std::optional<std::string> ReadOpened(int fd, std::string* error) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    *error = "cannot read";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    *error = std::string(KindOf(status.st_mode)) + ", not a regular file";
    return std::nullopt;
  }
  if (status.st_size > kMaxInputBytes) {
    *error = TooLarge(status.st_size);
    return std::nullopt;
  }
  return ReadBounded(fd, error);
}

}  // namespace

std::optional<std::string> ReadInputFile(const std::string& path, std::string* error) {
  // Opened without waiting, so a FIFO with no writer can't hold up the open;
  // then the descriptor itself is looked at, so what is checked is what is
  // read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot read";
    return std::nullopt;
  }
  std::optional<std::string> text = ReadOpened(fd, error);
  ::close(fd);
  return text;
}

}  // namespace cratory::levelgen
