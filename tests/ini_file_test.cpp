/*
 * Tests ParseInteger and IniFile against real files in a temporary directory. Each case writes
 * exact bytes with WriteFile, builds an IniFile on that path and checks either the value read or
 * the bytes read back with ReadFile. Reading is checked for tolerance of hand-edited text and for
 * never failing. Writing is checked for changing only what it must and for raising IniFileError
 * with no trace left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "environment/ini_file.h"
#include "environment/int_parse.h"

namespace cratory {
namespace {

namespace fs = std::filesystem;

// Makes a unique directory with mkdtemp, which fills in the six X's in place, and removes the
// directory with all its contents on destruction.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "cratory-ini-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& p, const std::string& content) {
  // Binary mode writes line endings byte for byte, which the cases about \n versus \r\n depend on.
  std::ofstream(p, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ParseInteger, ValueForms) {
  // Decimal must fit in int32, while hex after $, x or 0x takes up to 32 bits as two's complement,
  // so $FFFFFFFF is -1 and $100000000 is rejected. A sign may come only before the prefix, and any
  // stray character rejects the whole text, including an embedded NUL.
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
      {"0", 0},
      {"33", 33},
      {"+5", 5},
      {"-3", -3},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$A", 10},
      {"x1f", 31},
      {"X1F", 31},
      {"0x0A", 10},
      {"0X0a", 10},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$100000000", std::nullopt},
      {"0x000000001", 1},
      {"-$10", -16},
      {"-0x1", -1},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"3.5", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", std::nullopt},
      {"12abc", std::nullopt},
      {"0xG", std::nullopt},
      {"- 5", std::nullopt},
      {"5 5", std::nullopt},
      {"--5", std::nullopt},
      {"$-5", std::nullopt},
      {std::string("1\0"
                   "2",
                   3),
       std::nullopt},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(ParseInteger(text), value) << "'" << text << "'";
}

TEST(IniFile, ReadsHandEditedFiles) {
  struct Case {
    std::string content, section, key;
    std::int32_t expected;
  };
  // Blanks around names and values are trimmed, names match ignoring case, and paired quotes are
  // stripped. The first duplicate wins, even across repeated sections, and a header missing its
  // ']' still opens the section. Every other oddity here, including an overflowing value, falls
  // back to the default -1.
  const std::vector<Case> cases = {
      {"[score]\nlastscore=7\n", "score", "lastscore", 7},
      {"[SCORE]\r\nLastScore=7\r\n", "score", "lastscore", 7},
      {"  [ score ]  \n\t lastscore \t=\t 7 \t\n", "score", "lastscore", 7},
      {"[score]\nlastscore=\"7\"\n", "score", "lastscore", 7},
      {"[score]\nlastscore='0x0A'\n", "score", "lastscore", 10},
      {"[score]\nlastscore=\"7'\n", "score", "lastscore", -1},
      {"[score]\nlastscore=3\nlastscore=9\n", "score", "lastscore", 3},
      {"[score]\nlastscore=3\n[score]\nlastscore=9\n", "score", "lastscore", 3},
      {"[score]\n[box]\nlastscore=3\n", "score", "lastscore", -1},
      {"lastscore=3\n[score]\n", "score", "lastscore", -1},
      {"[score]\nlastscore=\n", "score", "lastscore", -1},
      {"[score]\nlastscore\n", "score", "lastscore", -1},
      {"[score]\n;lastscore=3\n#lastscore=4\n", "score", "lastscore", -1},
      {"[score]\nlastscore=a=b\n", "score", "lastscore", -1},
      {"[score]\nlastscore=5 ; comment\n", "score", "lastscore", -1},
      {"[box]\nbox10=4\nbox1=8\n", "box", "box1", 8},
      {"[score\nlastscore=6\n", "score", "lastscore", 6},
      {std::string("[score]\nlastscore=1\0"
                   "2\n",
                   22),
       "score", "lastscore", -1},
      {"[score]\nlastscore=" + std::string(100000, '9') + "\n", "score", "lastscore", -1},
      {"\xff\xfe\x00\x01garbage\n\x80\x81", "score", "lastscore", -1},
      {"[score]\nlastscore=4", "score", "lastscore", 4},
  };
  // One directory serves every case; each case overwrites the file and builds a fresh IniFile.
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "Cratory.ini", c.content);
    IniFile ini((dir / "Cratory.ini").string());
    // The message is cut to 60 characters because one case holds 100000 digits.
    EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), c.expected) << c.content.substr(0, 60);
  }
}

TEST(IniFile, ReadsNeverFail) {
  TempDir dir;
  IniFile missing((dir / "Cratory.ini").string());
  EXPECT_EQ(missing.ReadInteger("score", "lastscore", 0), 0);
  EXPECT_TRUE(missing.ReadBool("sound", "sound", true));
  // Reading a missing file returns defaults and must not create the file.
  EXPECT_FALSE(fs::exists(dir / "Cratory.ini"));  // reading creates nothing

  // A directory standing where the file should be is also read as defaults rather than raising an
  // error.
  fs::create_directory(dir / "Folder.ini");
  IniFile folder((dir / "Folder.ini").string());
  EXPECT_EQ(folder.ReadInteger("score", "lastscore", 5), 5);
}

TEST(IniFile, ReadBoolFollowsIntegers) {
  // Each tuple holds the stored value, the default and the expected result: 0 is false, any other
  // integer is true, and text that does not parse yields the default.
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      {"0", true, false},  {"1", true, true},     {"2", false, true},
      {"-1", false, true}, {"", true, true},      {"", false, false},
      {"yes", true, true}, {"yes", false, false}, {"$0", true, false},
  };
  TempDir dir;
  for (const auto& [value, def, expected] : cases) {
    WriteFile(dir / "Cratory.ini", "[sound]\nsound=" + value + "\n");
    IniFile ini((dir / "Cratory.ini").string());
    EXPECT_EQ(ini.ReadBool("sound", "sound", def), expected) << value << " " << def;
  }
}

TEST(IniFile, WritesCreateAndChangeOnlyWhatTheyMust) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  IniFile ini(path.string());
  ini.WriteInteger("score", "lastscore", 1);
  ini.WriteBool("sound", "sound", true);
  // A new file gets \r\n endings, and each section is appended in the order it is first written;
  // true is stored as 1.
  EXPECT_EQ(ReadFile(path), "[score]\r\nlastscore=1\r\n[sound]\r\nsound=1\r\n");

  struct Case {
    std::string before, section, key, value, after;
  };
  // In these cases the text up to '=' is kept and blanks after it are dropped. A new key goes
  // after the section's last non-blank line, and a missing section goes at the end. Added lines
  // follow the file's own endings, using \r\n when the file is empty.
  const std::vector<Case> cases = {
      // In place, keeping the key's spelling, blanks and the line ending.
      {"; mine\n[Score]\n  LastScore = 4 \n\n[box]\nbox1=9\n", "score", "lastscore", "12",
       "; mine\n[Score]\n  LastScore =12\n\n[box]\nbox1=9\n"},
      // A new key after the section's last line, before the blank lines.
      {"[box]\r\nbox1=9\r\n\r\n[sound]\r\nsound=0\r\n", "box", "box2", "30",
       "[box]\r\nbox1=9\r\nbox2=30\r\n\r\n[sound]\r\nsound=0\r\n"},
      // A new section at the end, after a last line without a break.
      {"[score]\nlastscore=3", "box", "box1", "5", "[score]\nlastscore=3\n[box]\nbox1=5\n"},
      {"[box]\nbox1=3", "box", "box2", "5", "[box]\nbox1=3\nbox2=5\n"},
      // Only the first of two equal keys and sections is written.
      {"[box]\nbox1=3\nbox1=4\n[box]\nbox1=5\n", "BOX", "BOX1", "2",
       "[box]\nbox1=2\nbox1=4\n[box]\nbox1=5\n"},
      {"", "box", "box1", "-7", "[box]\r\nbox1=-7\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(path), c.after) << c.before;
    // Each value written must read back as the same string.
    EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
  }
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(IniFile, FailedWritesRaiseTheErrorAndLeaveNoTrace) {
  TempDir dir;
  // The two ways a write fails here: the parent folder does not exist, or the path is a directory.
  const std::vector<fs::path> paths = {dir / "missing" / "Cratory.ini", dir / "Folder.ini"};
  fs::create_directory(dir / "Folder.ini");
  for (const fs::path& path : paths) {
    IniFile ini(path.string());
    try {
      ini.WriteInteger("score", "lastscore", 3);
      // Reached only when the write returned without throwing.
      FAIL() << "no error for " << path;
    } catch (const IniFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
  }
  EXPECT_TRUE(fs::is_directory(dir / "Folder.ini"));
  // The directory stays untouched, and the folder named missing was never created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// IniFile keeps nothing between reads, so a change made on disk shows up in the very next read.
TEST(IniFile, EveryReadAsksTheFile) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  IniFile ini(path.string());
  WriteFile(path, "[box]\nbox1=4\n");
  EXPECT_EQ(ini.ReadInteger("box", "box1", 0), 4);
  WriteFile(path, "[box]\nbox1=6\n");
  EXPECT_EQ(ini.ReadInteger("box", "box1", 0), 6);
}

}  // namespace
}  // namespace cratory
