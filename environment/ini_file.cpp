#include "environment/ini_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The whole of an open file; nullopt when reading it fails part way.
std::optional<std::string> ReadAll(int fd) {
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

// What stands at a path: nothing, a regular file and its contents, or
// something that can't be read as one (a folder, a file without read
// permission, a failed read).
struct Existing {
  enum { Missing, File, Unreadable } kind = Missing;
  struct stat status {};
  std::string content;
};

Existing Examine(const std::string& path) {
  Existing result;
  // Non-blocking, so that a pipe put in the file's place can't hang the game.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd < 0) {
    result.kind = errno == ENOENT ? Existing::Missing : Existing::Unreadable;
    return result;
  }
  result.kind = Existing::Unreadable;
  if (::fstat(file.fd, &result.status) != 0 || !S_ISREG(result.status.st_mode)) return result;
  std::optional<std::string> content = ReadAll(file.fd);
  if (!content) return result;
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

// Copies of the game take turns at read-change-replace through an advisory
// lock on a file beside the settings file. The holder removes the lock file
// when done, so a waiter that then gets the lock on the removed file takes it
// again on the current one.
class WriteLock {
 public:
  explicit WriteLock(std::string path) : path_(std::move(path)) {
    for (;;) {
      int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
      if (fd < 0 && errno == EACCES) fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) return;
      FileDescriptor file(fd);
      int locked;
      do {
        locked = ::flock(file.fd, LOCK_EX);
      } while (locked != 0 && errno == EINTR);
      if (locked != 0) {
        // A file system without locks: go on as the only writer.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) fd_ = file.Release();
        return;
      }
      struct stat held {};
      struct stat current {};
      if (::fstat(file.fd, &held) == 0 && ::lstat(path_.c_str(), &current) == 0 &&
          held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
        fd_ = file.Release();
        return;
      }
    }
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  ~WriteLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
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

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
  const std::optional<std::string> text = ReadString(section, key);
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

  const WriteLock lock(InFolder(folder, "." + name + ".lock"));
  if (!lock.Held()) throw failure;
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
