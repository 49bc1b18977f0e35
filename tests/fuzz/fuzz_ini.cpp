// Any bytes as a settings file, written as the game writes it. Each write must
// read back, leave every other value as it read before, and keep every other
// line byte for byte: the changed line keeps all up to its '=', and a new key
// (after a new section header, when the section was missing) comes in whole
// lines. The file written through IniFile is the text the rules give.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "environment/ini_file.h"

namespace {

using cratory::FindIniValue;
using cratory::SetIniValue;

struct Name {
  std::string_view section, key;
};

// What the game writes (the last in other letter case than it reads it), and
// names it reads, some of them in sections where the game keeps no such key.
constexpr Name kWritten[] = {{"score", "lastscore"}, {"sound", "sound"}, {"box", "box1"},
                             {"box", "box7"},        {"box", "box10"},   {"BOX", "Box100"}};
constexpr std::string_view kValues[] = {"33", "0", "1", "-7", "100", "2147483647"};
constexpr Name kRead[] = {{"score", "lastscore"}, {"sound", "sound"}, {"box", "box1"},
                          {"box", "box7"},        {"box", "box10"},   {"box", "box100"},
                          {"box", "box2"},        {"score", "box1"},  {"sound", "lastscore"}};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Lines as the reader splits them, with their endings; written here again,
// plainly, to check the writer against.
struct Line {
  std::string_view text, ending;
  bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::vector<Line> lines;
  while (!content.empty()) {
    std::size_t end = 0;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
    std::size_t ending = 0;
    if (end < content.size()) ending = content.substr(end, 2) == "\r\n" ? 2 : 1;
    lines.push_back({content.substr(0, end), content.substr(end, ending)});
    content.remove_prefix(end + ending);
  }
  return lines;
}

// Names the property that broke, for whoever reads the crash report.
#define CHECK(holds)                                                                  \
  do {                                                                                \
    if (!(holds)) {                                                                   \
      std::fprintf(stderr, "fuzz_ini.cpp:%d: does not hold: %s\n", __LINE__, #holds); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)

// Whether now is old with the added lines put in at index at. With gained,
// the line before them had no ending in old and has one now.
bool Inserted(const std::vector<Line>& old, const std::vector<Line>& now, std::size_t at,
              bool gained, const std::vector<std::string>& added) {
  if (now.size() != old.size() + added.size() || at > old.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (i >= at && i < at + added.size()) {
      if (now[i].text != added[i - at] || now[i].ending.empty()) return false;
      continue;
    }
    const Line& was = old[i < at ? i : i - added.size()];
    if (now[i].text != was.text) return false;
    const bool gains = gained && i + 1 == at;
    if (gains ? !was.ending.empty() || now[i].ending.empty() : now[i].ending != was.ending) {
      return false;
    }
  }
  return true;
}

void CheckWrite(std::string_view before, const Name& name, std::string_view value) {
  const std::string after = SetIniValue(before, name.section, name.key, value);
  CHECK(FindIniValue(after, name.section, name.key) == std::optional<std::string>(value));
  for (const Name& other : kRead) {
    if (SameName(other.section, name.section) && SameName(other.key, name.key)) continue;
    CHECK(FindIniValue(after, other.section, other.key) ==
          FindIniValue(before, other.section, other.key));
  }
  CHECK(std::string_view(before).starts_with("\xEF\xBB\xBF") ==
        std::string_view(after).starts_with("\xEF\xBB\xBF"));

  const std::vector<Line> old = Lines(before);
  const std::vector<Line> now = Lines(after);
  std::size_t same = 0;  // lines alike at the start
  while (same < old.size() && same < now.size() && old[same] == now[same]) ++same;
  const bool hadKey = FindIniValue(before, name.section, name.key).has_value();
  if (hadKey) {
    // One line changed, or none when it held the value already, and only
    // after its '='.
    CHECK(now.size() == old.size());
    if (same == old.size()) return;
    const std::string_view was = old[same].text;
    CHECK(now[same].ending == old[same].ending);
    CHECK(was.find('=') != std::string_view::npos);
    CHECK(now[same].text == std::string(was.substr(0, was.find('=') + 1)) + std::string(value));
    CHECK(std::equal(old.begin() + same + 1, old.end(), now.begin() + same + 1));
    return;
  }
  // A new key comes in at the first difference, or, when the old file's last
  // line had no ending, right after that line, which then gains one. A new
  // section, its header and key, goes at the end.
  std::vector<std::string> added;
  if (now.size() == old.size() + 2) added.push_back("[" + std::string(name.section) + "]");
  added.push_back(std::string(name.key) + "=" + std::string(value));
  if (added.size() == 2) {
    CHECK(Inserted(old, now, old.size(), !old.empty() && old.back().ending.empty(), added));
  } else {
    CHECK(Inserted(old, now, same, false, added) ||
          (same + 1 == old.size() && Inserted(old, now, same + 1, true, added)));
  }
}

// A folder of this run's own, in memory where there is one: every write syncs.
struct Folder {
  std::filesystem::path path;
  Folder() {
    for (const std::filesystem::path& base :
         {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path()}) {
      std::string pattern = (base / "fuzz-ini-XXXXXX").string();
      if (::mkdtemp(pattern.data())) {
        path = pattern;
        return;
      }
    }
    std::abort();
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The same write through the file itself.
void CheckFileWrite(std::string_view before) {
  static const Folder folder;
  const std::filesystem::path path = folder.path / "Cratory.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(before.data(), before.size());
  cratory::IniFile ini(path.string());
  ini.WriteInteger("box", "box7", 33);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream written;
  written << in.rdbuf();
  CHECK(written.str() == SetIniValue(before, "box", "box7", "33"));
  CHECK(ini.ReadInteger("box", "box7", 0) == 33);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < std::size(kWritten); ++i)
    CheckWrite(content, kWritten[i], kValues[i]);
  CheckFileWrite(content);
  return 0;
}
