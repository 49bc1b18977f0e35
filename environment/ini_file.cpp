#include "environment/ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "environment/int_parse.h"

namespace cratory {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What the platform's profile functions take for white space around names,
// values and headers: besides blank and tab, vertical tab, form feed and
// Ctrl-Z, the end-of-file mark some old editors leave after the last value.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Where the lines begin: a byte-order mark that some editors put first is kept
// on rewrites but is no part of the first line.
std::size_t BodyStart(std::string_view content) {
  return content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// One line of the file: its text without the line ending, and where it lies.
struct Line {
  std::string_view text;
  std::string_view ending;  // "\r\n", "\n", "\r", or empty for a last line without one
  std::size_t begin;        // offset of the first character
  std::size_t end;          // offset just past the text, before the line ending
  std::size_t next;         // offset of the next line
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = BodyStart(content);
  while (pos < content.size()) {
    std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = content.size();
    std::size_t next = end;
    if (next < content.size() && content[next] == '\r') ++next;
    if (next < content.size() && content[next] == '\n') ++next;
    lines.push_back(
        {content.substr(pos, end - pos), content.substr(end, next - end), pos, end, next});
    pos = next;
  }
  return lines;
}

// A section header's name, when the line is one. A '[' without its ']' makes
// no header: that line is ignored and the section before it goes on.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, close));
}

struct KeyLine {
  std::string_view key;
  std::size_t valueBegin;  // offset in the line, just past '='
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || SectionName(line)) {
    return std::nullopt;
  }
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, eq)), eq + 1};
}

// Where a key stands within the first section of that name.
struct Location {
  bool sectionFound = false;
  std::size_t lastContent = 0;  // index of the section's last non-blank line
  std::optional<std::size_t> keyLine;
};

Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Location loc;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    if (const auto name = SectionName(text)) {
      if (inside) break;  // the first section of that name is the one that counts
      if (SameName(*name, section)) {
        inside = true;
        loc.sectionFound = true;
        loc.lastContent = i;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(text).empty()) loc.lastContent = i;
    if (!loc.keyLine) {
      if (const auto kl = ParseKeyLine(text); kl && SameName(kl->key, key)) loc.keyLine = i;
    }
  }
  return loc;
}

// New lines end the way the file's first line does; a new file gets CR LF.
std::string_view FileLineEnding(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (!line.ending.empty()) return line.ending;
  }
  return "\r\n";
}

// ---- The file itself ----

struct FileDescriptor {
  int fd = -1;
  FileDescriptor() = default;
  explicit FileDescriptor(int f) : fd(f) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The whole of an open file; nullopt, and why in error, when reading it
// fails part way.
std::optional<std::string> ReadAll(int fd, int& error) {
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

// What stands at a path: nothing, a regular file and its contents, or
// something that can't be read as one (a folder, a file without read
// permission, a failed read), and why not.
struct Existing {
  enum { Missing, File, Unreadable } kind = Missing;
  struct stat status {};
  std::string content;
  std::string whyUnreadable;
};

std::string SystemMessage(int error) {
  return std::generic_category().message(error);
}

Existing Examine(const std::string& path) {
  Existing result;
  // Non-blocking, so that a pipe put in the file's place can't hang the game.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd < 0) {
    const int error = errno;
    result.kind = error == ENOENT ? Existing::Missing : Existing::Unreadable;
    result.whyUnreadable = SystemMessage(error);
    return result;
  }
  result.kind = Existing::Unreadable;
  if (::fstat(file.fd, &result.status) != 0) {
    result.whyUnreadable = SystemMessage(errno);
    return result;
  }
  if (!S_ISREG(result.status.st_mode)) {
    result.whyUnreadable =
        S_ISDIR(result.status.st_mode) ? SystemMessage(EISDIR) : "Not a regular file";
    return result;
  }
  int error = 0;
  std::optional<std::string> content = ReadAll(file.fd, error);
  if (!content) {
    result.whyUnreadable = SystemMessage(error);
    return result;
  }
  result.content = std::move(*content);
  result.kind = Existing::File;
  return result;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The file that a write must change: the path itself, or where its chain of
// symbolic links ends (which need not exist yet). nullopt for a loop.
std::optional<std::string> FollowLinks(std::string path) {
  // As many links as the kernel follows when the game reads the file: a file
  // it can read is one it can write. The last round only looks.
  constexpr int kMaxLinks = 40;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (hops == kMaxLinks) break;
    // Some file systems report no size for a link: room for the longest path then.
    std::string target(std::max<std::size_t>(status.st_size, 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : InFolder(FolderOf(path), target);
  }
  return std::nullopt;
}

// How long a write waits, at most, for a lock other copies hold without
// writing anything: the tries come after pauses of 1, 2, 4, ... ms, up to
// 128 ms apart, until this much has been waited. A copy holds the lock for
// the few milliseconds its write takes; one that is stopped while holding it
// (Ctrl-Z in a terminal, a debugger) would hold it for ever, and the game must
// not wait for ever. While the settings file changes, copies are taking their
// turns, and the wait starts again: a write is refused only when a whole wait
// saw no copy write.
constexpr std::chrono::milliseconds kLockWait{1000};
constexpr std::chrono::milliseconds kLongestPause{128};

// What changes with every write of the settings file: a write replaces it by
// a new file, or (a file of another owner's) rewrites it, which changes its
// time of change.
struct FileMark {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  off_t size = 0;
  bool operator==(const FileMark&) const = default;
};

FileMark MarkOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {
      true,          status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec,
      status.st_size};
}

bool IsBusy(int error) {
  return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}

// The file system has no locks at all: the write goes on as the only writer.
bool NoLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// The process that holds a lock on fd which conflicts with the one asked
// for, when the system says; 0 when it doesn't.
pid_t LockHolder(int fd, short type) {
  struct flock probe {};
  probe.l_type = type;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
  return probe.l_pid > 0 ? probe.l_pid : 0;
}

// Copies of the game take turns at read-change-replace. Two locks keep them
// apart, each taken without waiting:
//
// - A record lock on the lock file beside the settings file, the lock file
//   open for writing when it can be, for reading when only that is allowed
//   (a file left by another user). A record lock, and not one of another
//   kind, because the system then tells who holds it. The holder of the
//   write lock removes the lock file when done, so one that then gets the
//   lock on the removed file takes it again on the current one.
// - A lock on the folder itself. The lock file is only ours by its name:
//   whatever stands there instead (a folder, a link, a pipe, a file no one
//   but its owner may open) can't be used, and then the folder lock alone
//   keeps the copies apart; so every copy takes it.
class WriteLock {
 public:
  enum class Outcome { Held, Busy, Unusable, Failed };

  // lockPath guards the settings file at settingsPath in folder.
  WriteLock(std::string lockPath, const std::string& folder, const std::string& settingsPath,
            const LockPause& pause)
      : path_(std::move(lockPath)) {
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds next{1};
    FileMark seen = MarkOf(settingsPath);
    for (;;) {
      outcome_ = TryOnce(folder);
      if (outcome_ != Outcome::Busy) return;
      if (const FileMark now = MarkOf(settingsPath); now != seen) {
        seen = now;
        waited = std::chrono::milliseconds{0};
        next = std::chrono::milliseconds{1};
      }
      if (waited >= kLockWait) return;
      pause(next);
      waited += next;
      next = std::min(next * 2, kLongestPause);
    }
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  ~WriteLock() { Release(); }

  Outcome Result() const { return outcome_; }
  // The process holding the lock when it was busy, when the system said.
  pid_t Holder() const { return holder_; }

 private:
  Outcome TryOnce(const std::string& folder) {
    holder_ = 0;
    bool lockFileUsable = false;
    // The lock file may be removed by its holder between our open and lock;
    // a few rounds see it settled.
    for (int round = 0; round < 8; ++round) {
      const int taken = LockTheLockFile();
      if (taken < 0) return Outcome::Busy;
      lockFileUsable = taken > 0;
      if (!lockFileUsable || StillInPlace()) break;
      // Locked a file that is gone: let it go without removing what now
      // stands at the path, another copy's lock file.
      writeLocked_ = false;
      Release();
      lockFileUsable = false;
    }
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folder_ < 0) {
      // A folder that can't be opened (one without read permission) leaves
      // the lock file's lock alone; a missing folder fails the write later.
      const int error = errno;
      if (lockFileUsable) return Outcome::Held;
      Release();
      return error == EACCES ? Outcome::Unusable : Outcome::Failed;
    }
    if (::flock(folder_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (IsBusy(error)) {
        Release();
        return Outcome::Busy;
      }
      ::close(std::exchange(folder_, -1));
      if (NoLocksHere(error) || lockFileUsable) return Outcome::Held;
      Release();
      return Outcome::Unusable;
    }
    return Outcome::Held;
  }

  // 1 when the lock file is locked, 0 when it can't be used (or the system
  // has no locks), -1 when another copy holds it.
  int LockTheLockFile() {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    bool writable = true;
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      writable = false;
      fd = ::open(path_.c_str(), O_RDONLY | kFlags);
    }
    if (fd < 0) return 0;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return 0;
    }
    const short type = writable ? F_WRLCK : F_RDLCK;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
      const int error = errno;
      if (IsBusy(error)) holder_ = LockHolder(fd, type);
      ::close(fd);
      return IsBusy(error) ? -1 : 0;
    }
    file_ = fd;
    writeLocked_ = writable;
    return 1;
  }

  bool StillInPlace() const {
    struct stat held {};
    struct stat current {};
    return ::fstat(file_, &held) == 0 && ::lstat(path_.c_str(), &current) == 0 &&
           held.st_dev == current.st_dev && held.st_ino == current.st_ino;
  }

  void Release() {
    if (file_ >= 0) {
      // Removed before it is unlocked, so that no copy takes the lock on a
      // file that is going.
      if (writeLocked_) ::unlink(path_.c_str());
      ::close(std::exchange(file_, -1));
    }
    writeLocked_ = false;
    if (folder_ >= 0) ::close(std::exchange(folder_, -1));
  }

  std::string path_;
  int file_ = -1;    // the lock file, locked
  int folder_ = -1;  // the folder, locked
  bool writeLocked_ = false;
  pid_t holder_ = 0;
  Outcome outcome_ = Outcome::Failed;
};

std::string TempPrefix(const std::string& name) {
  return "." + name + ".tmp-";
}

// A temp file that a write killed before its rename left behind. Only names
// of exactly our pattern count, so no file of the player's is ever touched.
bool IsLeftoverTemp(std::string_view entry, std::string_view prefix) {
  constexpr std::size_t kRandomPart = 6;  // what mkstemp puts in place of XXXXXX
  if (entry.size() != prefix.size() + kRandomPart || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size())) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

// Runs while holding the lock: every temp file of ours is then a leftover.
void RemoveLeftoverTemps(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = TempPrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsLeftoverTemp(entry->d_name, prefix)) continue;
    const std::string path = InFolder(folder, entry->d_name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

bool SyncFolder(const std::string& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return false;
  return ::fsync(dir.fd) == 0 || errno == EINVAL;  // EINVAL: nothing to sync there
}

// For a file of another owner that the player may write but whose owner a new
// file can't be given: changed where it stands rather than handed to the player.
bool RewriteInPlace(const std::string& path, std::string_view content) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  return file.fd >= 0 && WriteAll(file.fd, content) &&
         ::ftruncate(file.fd, static_cast<off_t>(content.size())) == 0 && ::fsync(file.fd) == 0 &&
         ::close(file.Release()) == 0;
}

// Writes a sibling file and renames it over the old one: the file is always
// either wholly old or wholly new.
bool Replace(const std::string& path, const Existing& old, std::string_view content) {
  const std::string folder = FolderOf(path);
  std::string temp = InFolder(folder, TempPrefix(NameOf(path)) + "XXXXXX");
  FileDescriptor file(::mkostemp(temp.data(), O_CLOEXEC));
  if (file.fd < 0) return false;
  struct Remover {
    const std::string* path;
    ~Remover() {
      if (path) ::unlink(path->c_str());
    }
  } remover{&temp};

  mode_t mode = 0644;
  if (old.kind == Existing::File) {
    mode = old.status.st_mode & 07777;
    struct stat made {};
    if (::fstat(file.fd, &made) != 0) return false;
    if (made.st_uid != old.status.st_uid || made.st_gid != old.status.st_gid) {
      if (::fchown(file.fd, old.status.st_uid, old.status.st_gid) != 0) {
        return RewriteInPlace(path, content);
      }
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(file.fd, mode) != 0 || !WriteAll(file.fd, content) || ::fsync(file.fd) != 0 ||
      ::close(file.Release()) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    return false;
  }
  remover.path = nullptr;
  return SyncFolder(folder);
}

}  // namespace

void SleepFor(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
}

std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key) {
  const std::vector<Line> lines = SplitLines(content);
  const Location loc = Locate(lines, section, key);
  if (!loc.keyLine) return std::nullopt;
  const std::string_view line = lines[*loc.keyLine].text;
  std::string_view value = line.substr(ParseKeyLine(line)->valueBegin);
  value = Trim(value.substr(0, value.find('\0')));  // read as a C string would be
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string SetIniValue(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::vector<Line> lines = SplitLines(content);
  const Location loc = Locate(lines, section, key);
  std::string out;
  out.reserve(content.size() + section.size() + key.size() + value.size() + 8);

  if (loc.keyLine) {
    // Keep the key as written, and everything up to its '='; only the value changes.
    const Line& line = lines[*loc.keyLine];
    const std::size_t valueAt = line.begin + ParseKeyLine(line.text)->valueBegin;
    out.append(content.substr(0, valueAt));
    out.append(value);
    out.append(content.substr(line.end));
    return out;
  }

  const std::string_view fileEnding = FileLineEnding(lines);
  std::string keyLine;
  keyLine.append(key).append("=").append(value);

  if (loc.sectionFound) {
    // A new key goes right after the section's last line that holds anything,
    // ended like that line, so that its ending can't join with what follows.
    const Line& after = lines[loc.lastContent];
    const std::string_view ending = after.ending.empty() ? fileEnding : after.ending;
    out.append(content.substr(0, after.next));
    if (after.ending.empty()) out.append(ending);  // the file ended without a line break
    out.append(keyLine).append(ending);
    out.append(content.substr(after.next));
    return out;
  }

  out.append(content);
  if (!lines.empty() && lines.back().ending.empty()) out.append(fileEnding);
  out.append("[").append(section).append("]").append(fileEnding);
  out.append(keyLine).append(fileEnding);
  return out;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  try {
    // An unreadable file has no values, like a missing one.
    const Existing file = Examine(path_);
    if (file.kind != Existing::File) return std::nullopt;
    return FindIniValue(file.content, section, key);
  } catch (const std::exception&) {
    return std::nullopt;  // reads never fail
  }
}

std::optional<std::string> IniFile::ReadWhole() const {
  Existing file;
  try {
    file = Examine(path_);
  } catch (const std::bad_alloc&) {
    file.kind = Existing::Unreadable;
    file.whyUnreadable = SystemMessage(ENOMEM);
  }
  switch (file.kind) {
    case Existing::Missing:
      return std::nullopt;
    case Existing::Unreadable:
      throw IniFileError("Unable to read " + path_ + ": " + file.whyUnreadable);
    case Existing::File:
      break;
  }
  return std::move(file.content);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
  const std::optional<std::string> text = ReadString(section, key);
  if (!text) return defaultValue;
  return ParseInteger(*text).value_or(defaultValue);
}

std::int32_t IniInteger(std::string_view content, std::string_view section, std::string_view key,
                        std::int32_t defaultValue) {
  const std::optional<std::string> text = FindIniValue(content, section, key);
  if (!text) return defaultValue;
  return ParseInteger(*text).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const IniFileError failure("Unable to write to " + path_);
  const std::optional<std::string> real = FollowLinks(path_);
  if (!real) throw failure;
  const std::string folder = FolderOf(*real);
  const std::string name = NameOf(*real);

  const std::string lockPath = InFolder(folder, "." + name + ".lock");
  const WriteLock lock(lockPath, folder, *real, pause_);
  switch (lock.Result()) {
    case WriteLock::Outcome::Held:
      break;
    case WriteLock::Outcome::Busy: {
      const pid_t holder = lock.Holder();
      throw IniFileError(failure.what() + std::string(": another copy of the game") +
                         (holder > 0 ? " (process " + std::to_string(holder) + ")" : "") +
                         " holds it");
    }
    case WriteLock::Outcome::Unusable:
      throw IniFileError(failure.what() + std::string(": its lock file ") + lockPath +
                         " can't be used");
    case WriteLock::Outcome::Failed:
      throw failure;
  }
  RemoveLeftoverTemps(folder, name);

  // Only a file that was read whole may be replaced, and only one that the
  // player may write: renaming over a read-only file needs nothing but the
  // folder's permission, which would quietly defeat the file's.
  const Existing old = Examine(*real);
  if (old.kind == Existing::Unreadable) throw failure;
  if (old.kind == Existing::File && ::faccessat(AT_FDCWD, real->c_str(), W_OK, AT_EACCESS) != 0) {
    throw failure;
  }
  if (!Replace(*real, old, SetIniValue(old.content, section, key, value))) throw failure;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace cratory
