#include "environment/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "environment/int_parse.h"

namespace cratory {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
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

// One line of the file: its text without the line ending, and where it lies.
struct Line {
  std::string_view text;
  std::size_t begin;  // offset of the first character
  std::size_t end;    // offset just past the text, before the line ending
  std::size_t next;   // offset of the next line
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t nl = content.find('\n', pos);
    const std::size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
    std::size_t end = nl == std::string_view::npos ? content.size() : nl;
    if (end > pos && content[end - 1] == '\r') --end;
    lines.push_back({content.substr(pos, end - pos), pos, end, next});
    pos = next;
  }
  return lines;
}

// A section header's name, when the line is one.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t close = line.find(']');
  if (close != std::string_view::npos) line = line.substr(0, close);
  return Trim(line);
}

struct KeyLine {
  std::string_view key;
  std::size_t valueBegin;  // offset in the line, just past '='
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' ||
      trimmed.front() == '[') {
    return std::nullopt;
  }
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, eq)), eq + 1};
}

// Where a key stands within the first section of that name.
struct Location {
  bool sectionFound = false;
  std::size_t sectionHeader = 0;  // index of the header line
  std::size_t lastContent = 0;    // index of the section's last non-blank line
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
        loc.sectionHeader = i;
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

std::string_view DetectLineEnding(std::string_view content) {
  const std::size_t nl = content.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return nl > 0 && content[nl - 1] == '\r' ? "\r\n" : "\n";
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return {};
  return buffer.str();
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key) {
  const std::vector<Line> lines = SplitLines(content);
  const Location loc = Locate(lines, section, key);
  if (!loc.keyLine) return std::nullopt;
  const std::string_view line = lines[*loc.keyLine].text;
  std::string_view value = Trim(line.substr(ParseKeyLine(line)->valueBegin));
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
  const std::string_view eol = DetectLineEnding(content);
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

  std::string keyLine;
  keyLine.append(key).append("=").append(value);

  if (loc.sectionFound) {
    // A new key goes right after the section's last line that holds anything.
    const Line& after = lines[loc.lastContent];
    out.append(content.substr(0, after.next));
    if (after.next == after.end) out.append(eol);  // the file ended without a line break
    out.append(keyLine).append(eol);
    out.append(content.substr(after.next));
    return out;
  }

  out.append(content);
  if (!content.empty() && content.back() != '\n') out.append(eol);
  out.append("[").append(section).append("]").append(eol);
  out.append(keyLine).append(eol);
  return out;
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
  try {
    return FindIniValue(ReadWholeFile(path_), section, key);
  } catch (const std::exception&) {
    return std::nullopt;  // reads never fail: an unreadable file has no values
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
  const std::string failure = "Unable to write to " + path_;

  struct stat existing {};
  const bool exists = ::stat(path_.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) throw IniFileError(failure);
  const std::string content =
      SetIniValue(exists ? ReadWholeFile(path_) : std::string(), section, key, value);

  // Write a sibling file and rename it over the old one: the file is always
  // either wholly old or wholly new.
  std::string temp = path_ + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw IniFileError(failure);
  bool ok = true;
  if (exists)
    ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
  else
    ok = ::fchmod(fd, 0644) == 0;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    throw IniFileError(failure);
  }
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace cratory
