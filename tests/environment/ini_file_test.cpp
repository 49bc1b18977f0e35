#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "environment/app_dir.h"
#include "environment/ini_file.h"
#include "environment/int_parse.h"
#include "environment/settings.h"

namespace cratory {
namespace {

namespace fs = std::filesystem;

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
  std::ofstream(p, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Copies that take turns count a lock held for a second without a write as a
// stopped copy. On a busy machine a writer can stall that long between taking
// the lock and renaming its file, so the copies in these tests wait out each
// pause many times over: they test that no update is lost, not how long a
// copy is patient.
void PatientPause(std::chrono::milliseconds pause) {
  SleepFor(pause * 10);
}

// Root passes every file mode, so a refused write is tried by a real player:
// as root the work runs in a child dropped to an unprivileged user.
constexpr uid_t kPlayer = 65534;
constexpr uid_t kOtherPlayer = 65533;

// The process's open file descriptors, by number.
std::set<std::string> OpenDescriptors() {
  std::set<std::string> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    fds.insert(entry.path().filename().string());
  return fds;
}

bool IsRoot() {
  return ::geteuid() == 0;
}

// Makes a file or folder the player's own (as root; otherwise it is already).
void GiveToPlayer(const fs::path& p, uid_t player = kPlayer) {
  if (IsRoot()) {
    ASSERT_EQ(::lchown(p.c_str(), player, player), 0) << p;
  }
}

// Runs work in a child process as the player and returns what it reports.
std::string AsPlayer(const std::function<std::string()>& work, uid_t player = kPlayer) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe[0]);
    if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(player) != 0 ||
                     ::setuid(player) != 0 || ::geteuid() == 0)) {
      ::_exit(3);
    }
    std::string report;
    try {
      report = work();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    const bool sent =
        ::write(pipe[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 4);
  }
  ::close(pipe[1]);
  std::string report;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return report;
}

// What a write reports: "written", or the error's text.
std::string TryWriteWith(IniFile& ini, const std::string& section, const std::string& key,
                         const std::string& value) {
  try {
    ini.WriteString(section, key, value);
    return "written";
  } catch (const IniFileError& e) {
    return e.what();
  }
}

std::string TryWrite(const fs::path& path, const std::string& section, const std::string& key,
                     const std::string& value) {
  IniFile ini(path.string());
  return TryWriteWith(ini, section, key, value);
}

TEST(ParseInteger, ValueForms) {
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
      // Blanks before the number are skipped, as the platform's conversion
      // does; nothing else is, and nothing after it.
      {" 13", 13},
      {"   -3", -3},
      {" $A", 10},
      {" 0x0A", 10},
      {" ", std::nullopt},
      {"\t13", std::nullopt},
      {"13 ", std::nullopt},
      {" - 5", std::nullopt},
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
      {"[box]\n7\n", "box", "7", -1},  // not a key whose value is its own name
      {"[score]\n;lastscore=3\n#lastscore=4\n", "score", "lastscore", -1},
      {"[score]\nlastscore=a=b\n", "score", "lastscore", -1},
      {"[score]\nlastscore=5 ; comment\n", "score", "lastscore", -1},
      {"[box]\nbox10=4\nbox1=8\n", "box", "box1", 8},
      // Letters match in either case, on either side, the ends of the
      // alphabet too; the signs just outside it ('@' and '`', '[' and '{')
      // are not letters.
      {"[AZ]\nZA=5\n", "az", "za", 5},
      {"[az]\nza=5\n", "AZ", "ZA", 5},
      {"[s]\n@[=5\n", "s", "`{", -1},
      {"[s]\n`{=5\n", "s", "@[", -1},
      // A header without its closing bracket is no header: the line is ignored
      // and the section before it goes on.
      {"[score\nlastscore=6\n", "score", "lastscore", -1},
      {"[box]\nbox1=3\n[score\nlastscore=6\nbox2=4\n", "box", "box2", 4},
      {std::string("[score]\nlastscore=1\0"
                   "2\n",
                   22),
       "score", "lastscore", 1},
      {"[score]\nlastscore=" + std::string(100000, '9') + "\n", "score", "lastscore", -1},
      {"\xff\xfe\x00\x01garbage\n\x80\x81", "score", "lastscore", -1},
      {"[score]\nlastscore=4", "score", "lastscore", 4},
      // Inside quotes blanks stay part of the value; the integer read skips
      // the leading ones, but not a tab, nor blanks after the number.
      {"[score]\nlastscore=\" 13\"\n", "score", "lastscore", 13},
      {"[score]\nlastscore=' -3'\n", "score", "lastscore", -3},
      {"[score]\nlastscore=\"\t13\"\n", "score", "lastscore", -1},
      {"[score]\nlastscore=\"13 \"\n", "score", "lastscore", -1},
      // Vertical tab, form feed and Ctrl-Z (an old end-of-file mark) count as
      // blanks around names, values and headers.
      {"[score]\nlastscore=\v13\f\n", "score", "lastscore", 13},
      {"[score]\n\flastscore\v=\t13\n", "score", "lastscore", 13},
      {"\v[score]\f\nlastscore=13\n", "score", "lastscore", 13},
      {"[score]\nlastscore=13\x1A\n", "score", "lastscore", 13},
      {"[score]\r\nlastscore=13\x1A", "score", "lastscore", 13},
      {"[score]\nlastscore=\" 13\"\x1A\n", "score", "lastscore", 13},
      // CR, LF and CR LF each end a line; so does a lone CR at the very end.
      {"[sound]\rsound=0\r[score]\rlastscore=7\r", "score", "lastscore", 7},
      {"[score]\r\r\nlastscore=7\r\r\n", "score", "lastscore", 7},
      {"[box]\nbox1=3\rbox2=4\r\nbox3=5\n", "box", "box2", 4},
      {"[box]\nbox1=3\rbox2=4\r\nbox3=5\n", "box", "box3", 5},
      {"[box]\nbox2=50\r", "box", "box2", 50},
      {"[box]\r\nbox2=50\rbox1=10\r", "box", "box1", 10},
      // A leading byte-order mark is no part of the first line; elsewhere it is text.
      {"\xEF\xBB\xBF[score]\r\nlastscore=7\r\n", "score", "lastscore", 7},
      {"\xEF\xBB\xBFlastscore=3\r\n[score]\r\n", "score", "lastscore", -1},
      {"[x]\n\xEF\xBB\xBF[score]\nlastscore=7\n", "score", "lastscore", -1},
      // A value ends at a NUL byte, as a C string does.
      {std::string("[score]\nlastscore=24\0junk\n", 26), "score", "lastscore", 24},
      {std::string("[score]\nlastscore=\"24\0\"\n", 24), "score", "lastscore", -1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "Cratory.ini", c.content);
    IniFile ini((dir / "Cratory.ini").string());
    EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), c.expected) << c.content.substr(0, 60);
  }
}

// One pair of like quotes around a value goes, however short the value.
TEST(IniFile, ReadStringTakesOffOnePairOfQuotes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"\"", ""}, {"''", ""},       {"\"a\"", "a"},       {"'\"a\"'", "\"a\""},
      {"\"", "\""}, {"\"a'", "\"a'"}, {" \"a b\" ", "a b"},
  };
  TempDir dir;
  for (const auto& [value, expected] : cases) {
    WriteFile(dir / "Cratory.ini", "[s]\nk=" + value + "\n");
    EXPECT_EQ(IniFile((dir / "Cratory.ini").string()).ReadString("s", "k"), expected) << value;
  }
}

TEST(IniFile, ReadsNeverFail) {
  TempDir dir;
  IniFile missing((dir / "Cratory.ini").string());
  EXPECT_EQ(missing.ReadInteger("score", "lastscore", 0), 0);
  EXPECT_TRUE(missing.ReadBool("sound", "sound", true));
  EXPECT_FALSE(fs::exists(dir / "Cratory.ini"));  // reading creates nothing

  fs::create_directory(dir / "Folder.ini");
  IniFile folder((dir / "Folder.ini").string());
  EXPECT_EQ(folder.ReadInteger("score", "lastscore", 5), 5);
}

// A settings file that is there but can't be read is not taken for a missing
// one: the whole-file read says which file and why. The kernel's own failures
// stand in for a disk's: /proc/self/mem at its start answers every read with
// an I/O error, and a process out of descriptors can't open the file at all.
TEST(IniFile, AFileThatCantBeReadSaysWhy) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  EXPECT_EQ(IniFile(path.string()).ReadWhole(), std::nullopt);  // missing: no error
  WriteFile(path, "[score]\r\nlastscore=37\r\n");
  EXPECT_EQ(IniFile(path.string()).ReadWhole(), "[score]\r\nlastscore=37\r\n");
  fs::remove(path);

  struct Case {
    const char* what;
    std::function<void()> make;
    std::string why;
  };
  fs::permissions(dir.Path(), fs::perms(0755));
  const std::vector<Case> cases = {
      {"a disk that fails", [&] { fs::create_symlink("/proc/self/mem", path); },
       "Input/output error"},
      {"a folder", [&] { fs::create_directory(path); }, "Is a directory"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, "Not a regular file"},
      {"a file the player may not read",
       [&] {
         WriteFile(path, "[score]\r\nlastscore=37\r\n");
         GiveToPlayer(path);
         fs::permissions(path, fs::perms(0200));
       },
       "Permission denied"},
  };
  const auto read = [&] {
    try {
      return IniFile(path.string()).ReadWhole().value_or("missing");
    } catch (const IniFileError& e) {
      return std::string(e.what());
    }
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(c.why == "Permission denied" ? AsPlayer(read) : read(),
              "Unable to read " + path.string() + ": " + c.why)
        << c.what;
    fs::remove(path);
  }

  WriteFile(path, "[score]\r\nlastscore=37\r\n");
  EXPECT_EQ(AsPlayer([&] {
              // Every descriptor from the lowest free one up is refused.
              const int lowest = ::dup(0);
              ::close(lowest);
              const rlimit none{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
              if (lowest < 0 || ::setrlimit(RLIMIT_NOFILE, &none) != 0) return std::string("no");
              return read();
            }),
            "Unable to read " + path.string() + ": Too many open files");
}

// The start reads both values at once. A file that can't be read is reported
// and read once more after the report; when that fails too the game knows
// neither value. A missing file is no error.
TEST(Settings, StartValuesAndAFailedRead) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  const std::string saved = "[score]\r\nLastScore = 37\r\n[sound]\r\nsound=0\r\n";
  const Settings settings(dir.Path().string());
  std::vector<std::string> reports;
  std::function<void()> whileReported;
  const auto report = [&](const std::string& error) {
    reports.push_back(error);
    if (whileReported) whileReported();
  };
  const auto values = [&]() -> std::string {
    reports.clear();
    const auto read = settings.ReadStartValues(report);
    if (!read) return "unknown";
    return std::to_string(read->lastLevel) + (read->soundOn ? " on" : " off");
  };
  const std::string failure = "Unable to read " + path.string() + ": Input/output error";

  EXPECT_EQ(values(), "0 on");
  EXPECT_TRUE(reports.empty());
  WriteFile(path, saved);
  EXPECT_EQ(values(), "37 off");
  EXPECT_TRUE(reports.empty());

  // It fails once: the player's file is there again when the report closes.
  fs::remove(path);
  fs::create_symlink("/proc/self/mem", path);
  whileReported = [&] {
    fs::remove(path);
    WriteFile(path, saved);
  };
  EXPECT_EQ(values(), "37 off");
  EXPECT_EQ(reports, std::vector<std::string>{failure});

  // It fails twice: one report, and nothing known.
  fs::remove(path);
  fs::create_symlink("/proc/self/mem", path);
  whileReported = nullptr;
  EXPECT_EQ(values(), "unknown");
  EXPECT_EQ(reports, std::vector<std::string>{failure});
}

TEST(IniFile, ReadBoolFollowsIntegers) {
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      {"0", true, false},  {"1", true, true},       {"2", false, true},     {"-1", false, true},
      {"", true, true},    {"", false, false},      {"yes", true, true},    {"yes", false, false},
      {"$0", true, false}, {"\" 0\"", true, false}, {"0\x1A", true, false}, {"\v0\f", true, false},
  };
  TempDir dir;
  for (const auto& [value, def, expected] : cases) {
    WriteFile(dir / "Cratory.ini", "[sound]\nsound=" + value + "\n");
    IniFile ini((dir / "Cratory.ini").string());
    EXPECT_EQ(ini.ReadBool("sound", "sound", def), expected) << value << " " << def;
  }
}

TEST(IniFile, WritesCreateAndChangeOnlyWhatTheyMust) {
  const std::set<std::string> openBefore = OpenDescriptors();
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  IniFile ini(path.string());
  ini.WriteInteger("score", "lastscore", 1);
  ini.WriteBool("sound", "sound", true);
  EXPECT_EQ(ReadFile(path), "[score]\r\nlastscore=1\r\n[sound]\r\nsound=1\r\n");

  struct Case {
    std::string before, section, key, value, after;
  };
  const std::vector<Case> cases = {
      // In place, keeping the key's spelling, blanks and the line ending.
      {"; mine\n[Score]\n  LastScore = 4 \n\n[box]\nbox1=9\n", "score", "lastscore", "12",
       "; mine\n[Score]\n  LastScore =12\n\n[box]\nbox1=9\n"},
      // A new key after the section's last line, before the blank lines.
      {"[box]\r\nbox1=9\r\n\r\n[sound]\r\nsound=0\r\n", "box", "box2", "30",
       "[box]\r\nbox1=9\r\nbox2=30\r\n\r\n[sound]\r\nsound=0\r\n"},
      // A line without '=' holds no key, even one that is the key's name:
      // it stays as it is and the key is added after it.
      {"[score]\nlastscore\n", "score", "lastscore", "12", "[score]\nlastscore\nlastscore=12\n"},
      // A new section at the end, after a last line without a break.
      {"[score]\nlastscore=3", "box", "box1", "5", "[score]\nlastscore=3\n[box]\nbox1=5\n"},
      {"[box]\nbox1=3", "box", "box2", "5", "[box]\nbox1=3\nbox2=5\n"},
      // Only the first of two equal keys and sections is written.
      {"[box]\nbox1=3\nbox1=4\n[box]\nbox1=5\n", "BOX", "BOX1", "2",
       "[box]\nbox1=2\nbox1=4\n[box]\nbox1=5\n"},
      {"", "box", "box1", "-7", "[box]\r\nbox1=-7\r\n"},
      // Lines ended by a lone CR are lines: the value changes in place, and a
      // new key is not glued onto a last line ended by CR.
      {"[score]\rlastscore=3\r[sound]\rsound=1\r", "score", "lastscore", "12",
       "[score]\rlastscore=12\r[sound]\rsound=1\r"},
      {"[score]\r\r\nlastscore=3\r\r\n", "score", "lastscore", "12",
       "[score]\r\r\nlastscore=12\r\r\n"},
      {"[box]\nbox2=50\r", "box", "box1", "10", "[box]\nbox2=50\rbox1=10\r"},
      {"[box]\rbox1=9\r\r[sound]\rsound=0\r", "box", "box2", "30",
       "[box]\rbox1=9\rbox2=30\r\r[sound]\rsound=0\r"},
      {"[score]\nlastscore=3\r", "box", "box1", "5", "[score]\nlastscore=3\r[box]\nbox1=5\n"},
      // A new key ends like the line before it, so its ending can't join the
      // next line's: here a CR before the blank line's LF would swallow it.
      {"[sound]\rsound=0\r[box]\nbox1=9\n\n", "box", "box2", "5",
       "[sound]\rsound=0\r[box]\nbox1=9\nbox2=5\n\n"},
      // A byte-order mark stays in front.
      {"\xEF\xBB\xBF[score]\r\nlastscore=3\r\n", "score", "lastscore", "12",
       "\xEF\xBB\xBF[score]\r\nlastscore=12\r\n"},
      {"\xEF\xBB\xBF[score]\r\nlastscore=3\r\n", "box", "box1", "5",
       "\xEF\xBB\xBF[score]\r\nlastscore=3\r\n[box]\r\nbox1=5\r\n"},
      {"\xEF\xBB\xBF", "box", "box1", "5", "\xEF\xBB\xBF[box]\r\nbox1=5\r\n"},
      // The whole old value goes, what stood past a NUL included.
      {std::string("[score]\nlastscore=24\0junk\n", 26), "score", "lastscore", "12",
       "[score]\nlastscore=12\n"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadFile(path), c.after) << c.before;
    EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
  }
  // Nothing but the file is left in the folder, and no descriptor open.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  EXPECT_EQ(OpenDescriptors(), openBefore);
}

TEST(IniFile, FailedWritesRaiseTheErrorAndLeaveNoTrace) {
  TempDir dir;
  const std::vector<fs::path> paths = {dir / "missing" / "Cratory.ini", dir / "Folder.ini"};
  fs::create_directory(dir / "Folder.ini");
  for (const fs::path& path : paths) {
    IniFile ini(path.string());
    try {
      ini.WriteInteger("score", "lastscore", 3);
      FAIL() << "no error for " << path;
    } catch (const IniFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
  }
  EXPECT_TRUE(fs::is_directory(dir / "Folder.ini"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// System calls that answer unusually, in a child that can neither grow a file
// past 64 KiB nor spin for long: errno left at EINTR by some earlier call, the
// file opened as descriptor 0 when standard input is closed, a write the size
// limit cuts short. Each read and write must end, and end as it should.
TEST(IniFile, UnusualSystemCallAnswersAreTakenForWhatTheyAre) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  WriteFile(path, "[box]\r\nbox1=5\r\n");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit cpu{5, 5};
    const rlimit size{1 << 16, 1 << 16};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(10);
    IniFile ini(path.string());
    errno = EINTR;
    if (ini.ReadInteger("box", "box1", 0) != 5) ::_exit(11);
    errno = EINTR;
    ini.WriteInteger("box", "box1", 6);
    if (ReadFile(path) != "[box]\r\nbox1=6\r\n") ::_exit(12);
    ::close(STDIN_FILENO);
    if (ini.ReadInteger("box", "box1", 0) != 6) ::_exit(13);
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) ::_exit(14);  // left open
    ini.WriteInteger("box", "box1", 7);  // the lock file opens as descriptor 0 now
    if (ReadFile(path) != "[box]\r\nbox1=7\r\n") ::_exit(17);
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) ::_exit(18);
    if (Names(dir.Path()) != std::set<std::string>{"Cratory.ini"}) ::_exit(19);
    try {
      ini.WriteString("box", "box2", std::string(1 << 17, '7'));
      ::_exit(15);
    } catch (const IniFileError&) {
    }
    if (ReadFile(path) != "[box]\r\nbox1=7\r\n") ::_exit(16);
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed exits with this status";
}

TEST(IniFile, EveryReadAsksTheFile) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  IniFile ini(path.string());
  WriteFile(path, "[box]\nbox1=4\n");
  EXPECT_EQ(ini.ReadInteger("box", "box1", 0), 4);
  WriteFile(path, "[box]\nbox1=6\n");
  EXPECT_EQ(ini.ReadInteger("box", "box1", 0), 6);
}

// Rows: the file a player may write is written; every other is refused with
// the error and stays as it was, never replaced by a file holding one key.
TEST(IniFile, WritesOnlyWhatThePlayerMayReadAndWrite) {
  const std::string before = "; mine\r\n[score]\r\nlastscore=7\r\n[box]\r\nbox1=33\r\n";
  struct Case {
    const char* what;
    fs::perms file, folder;
    bool written;
  };
  const std::vector<Case> cases = {
      {"a file of the player's", fs::perms(0644), fs::perms(0755), true},
      {"a read-only file", fs::perms(0444), fs::perms(0755), false},
      {"a file that can't be read or written", fs::perms(0000), fs::perms(0755), false},
      {"a file that can be written but not read", fs::perms(0200), fs::perms(0755), false},
      {"a read-only folder", fs::perms(0644), fs::perms(0555), false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path folder = dir / "game";
    const fs::path path = folder / "Cratory.ini";
    fs::create_directory(folder);
    WriteFile(path, before);
    GiveToPlayer(folder);
    GiveToPlayer(path);
    fs::permissions(path, c.file);
    fs::permissions(folder, c.folder);

    const std::string report = AsPlayer([&] { return TryWrite(path, "score", "lastscore", "12"); });

    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(fs::status(path).permissions(), c.file) << c.what;
    fs::permissions(path, fs::perms(0644));
    EXPECT_EQ(Names(folder), std::set<std::string>{"Cratory.ini"}) << c.what;
    if (c.written) {
      EXPECT_EQ(report, "written") << c.what;
      EXPECT_EQ(ReadFile(path), "; mine\r\n[score]\r\nlastscore=12\r\n[box]\r\nbox1=33\r\n")
          << c.what;
    } else {
      EXPECT_EQ(report, "Unable to write to " + path.string()) << c.what;
      EXPECT_EQ(ReadFile(path), before) << c.what;
    }
  }
}

// A file of someone else's that the player may write, in a shared folder where
// it can't be replaced: written where it stands, and still that owner's.
// A lock file another user's write left behind (root's, killed part way):
// whether the player can open it to read or not at all, the write goes
// through, unless no new file can be made in that folder; the lock file stays
// where it is, for it is not the player's.
TEST(IniFile, ALockFileLeftByAnotherUser) {
  if (!IsRoot()) GTEST_SKIP() << "needs two users, so runs as root";
  const std::string before = "[score]\r\nlastscore=7\r\n";
  struct Case {
    const char* what;
    fs::perms lock, folder;
    bool written;
  };
  const std::vector<Case> cases = {
      {"a lock file the player can read", fs::perms(0644), fs::perms(0777), true},
      {"a lock file the player can't open", fs::perms(0000), fs::perms(0777), true},
      {"a readable lock file in a folder where nothing can be made", fs::perms(0644),
       fs::perms(0555), false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path folder = dir / "game";
    const fs::path path = folder / "Cratory.ini";
    const fs::path lock = folder / ".Cratory.ini.lock";
    fs::create_directory(folder);
    WriteFile(path, before);
    GiveToPlayer(path);
    WriteFile(lock, "");
    fs::permissions(lock, c.lock);
    fs::permissions(folder, c.folder);

    const std::string report = AsPlayer([&] { return TryWrite(path, "score", "lastscore", "12"); });

    fs::permissions(folder, fs::perms(0755));
    EXPECT_TRUE(fs::is_regular_file(lock)) << c.what;
    EXPECT_EQ(fs::status(lock).permissions(), c.lock) << c.what;
    if (c.written) {
      EXPECT_EQ(report, "written") << c.what;
      EXPECT_EQ(ReadFile(path), "[score]\r\nlastscore=12\r\n") << c.what;
    } else {
      EXPECT_EQ(report, "Unable to write to " + path.string()) << c.what;
      EXPECT_EQ(ReadFile(path), before) << c.what;
    }
  }
}

// Copies of the game writing at once, each its own `writes` best counts
// (copy 0 box1 to boxN, copy 1 the next N, ...) with the patience a player's
// copy has; waits for them all. What went wrong, each part after ", ": a copy
// that failed, a count that was lost; empty when nothing did.
std::string CopiesWriteAtOnce(const fs::path& path, int copies, int writes) {
  std::vector<pid_t> pids;
  for (int copy = 0; copy < copies; ++copy) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        IniFile ini(path.string(), PatientPause);
        for (int i = 1; i <= writes; ++i) {
          const int level = copy * writes + i;
          ini.WriteInteger("box", "box" + std::to_string(level), level);
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  std::string wrong;
  for (const pid_t pid : pids) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      wrong += ", a copy failed";
  }
  IniFile ini(path.string());
  for (int level = 1; level <= copies * writes; ++level) {
    if (ini.ReadInteger("box", "box" + std::to_string(level), 0) != level)
      wrong += ", box" + std::to_string(level) + " lost";
  }
  return wrong;
}

// The lock file is the game's only by its name. Whatever stands there instead
// (a file no one but its owner may open, a folder, a link, a pipe) never
// keeps the player from a settings file the player may write, and is left as
// it is; copies writing at once still take turns. When the write can't be
// kept apart from other copies any other way either (here in a folder the
// player may not read), the error names the lock file, not the settings file.
TEST(IniFile, ADamagedLockFileDoesNotLockThePlayerOut) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& lock)> damage;
    fs::file_type kind;
  };
  const std::vector<Case> cases = {
      {"a file of another user's that no one may open",
       [](const fs::path& lock) {
         WriteFile(lock, "");
         GiveToPlayer(lock, kOtherPlayer);
         fs::permissions(lock, fs::perms(0000));
       },
       fs::file_type::regular},
      {"a folder", [](const fs::path& lock) { fs::create_directory(lock); },
       fs::file_type::directory},
      {"a link to a file of someone else's",
       [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "theirs.txt", lock); },
       fs::file_type::symlink},
      {"a link to nowhere", [](const fs::path& lock) { fs::create_symlink("nowhere", lock); },
       fs::file_type::symlink},
      {"a pipe", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); },
       fs::file_type::fifo},
  };
  for (const Case& c : cases) {
    for (const bool readableFolder : {true, false}) {
      TempDir dir;
      fs::permissions(dir.Path(), fs::perms(0755));
      const fs::path folder = dir / "game";
      const fs::path path = folder / "Cratory.ini";
      const fs::path lock = folder / ".Cratory.ini.lock";
      fs::create_directory(folder);
      WriteFile(path, "[score]\r\nlastscore=7\r\n");
      WriteFile(folder / "theirs.txt", "not the game's");
      c.damage(lock);
      for (const fs::path& p : {folder, path, folder / "theirs.txt"}) GiveToPlayer(p);
      if (!readableFolder) fs::permissions(folder, fs::perms(0333));

      const std::string report = AsPlayer([&] {
        const std::string result = TryWrite(path, "score", "lastscore", "12");
        if (!readableFolder) return result;
        // Copies writing at once, through the same damaged lock file.
        return result + CopiesWriteAtOnce(path, 3, 10);
      });

      fs::permissions(folder, fs::perms(0755));
      const std::string what =
          std::string(c.what) + (readableFolder ? "" : " in a folder not read");
      EXPECT_EQ(fs::symlink_status(lock).type(), c.kind) << what;
      EXPECT_EQ(ReadFile(folder / "theirs.txt"), "not the game's") << what;
      EXPECT_FALSE(fs::exists(folder / "nowhere")) << what;
      if (readableFolder) {
        EXPECT_EQ(report, "written") << what;
        EXPECT_EQ(IniFile(path.string()).ReadInteger("score", "lastscore", 0), 12) << what;
      } else {
        EXPECT_EQ(report, "Unable to write to " + path.string() + ": its lock file " +
                              lock.string() + " can't be used")
            << what;
        EXPECT_EQ(ReadFile(path), "[score]\r\nlastscore=7\r\n") << what;
      }
    }
  }
}

TEST(IniFile, AnotherUsersWritableFileKeepsItsOwner) {
  if (!IsRoot()) GTEST_SKIP() << "needs two users, so runs as root";
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms(01777));  // shared, like /tmp
  const fs::path path = dir / "Cratory.ini";
  WriteFile(path, "[box]\nbox1=9\n");
  GiveToPlayer(path, kPlayer);
  fs::permissions(path, fs::perms(0666));

  EXPECT_EQ(AsPlayer([&] { return TryWrite(path, "box", "box2", "30"); }, kOtherPlayer), "written");
  EXPECT_EQ(ReadFile(path), "[box]\nbox1=9\nbox2=30\n");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kPlayer);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Cratory.ini"});

  // Root can hand a new file to the owner, so its write is the whole-file
  // replace, never a rewrite in place that a crash could leave half done.
  EXPECT_EQ(TryWrite(path, "box", "box3", "7"), "written");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, status.st_ino);
  EXPECT_EQ(after.st_uid, kPlayer);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(ReadFile(path), "[box]\nbox1=9\nbox2=30\nbox3=7\n");
}

TEST(IniFile, WritesThroughSymbolicLinks) {
  struct Case {
    const char* what;
    std::string target;  // what the link holds; "@" stands for the test's folder
    std::string hop;     // when not empty, the link points at play/hop, which holds this
    std::string realName;
    std::string after;  // the real file afterwards; empty when the write is refused
  };
  const std::vector<Case> cases = {
      {"absolute", "@/real/saved.ini", "", "saved.ini", "[box]\nbox1=9\nbox2=30\n"},
      {"relative", "../real/saved.ini", "", "saved.ini", "[box]\nbox1=9\nbox2=30\n"},
      {"a chain", "hop", "../real/saved.ini", "saved.ini", "[box]\nbox1=9\nbox2=30\n"},
      {"dangling", "../real/new.ini", "", "new.ini", "[box]\r\nbox2=30\r\n"},
      {"a loop", "Cratory.ini", "", "", ""},
      {"into a missing folder", "../nowhere/new.ini", "", "", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "play");
    const fs::path saved = dir / "real" / "saved.ini";
    WriteFile(saved, "[box]\nbox1=9\n");
    fs::permissions(saved, fs::perms(0600));
    GiveToPlayer(saved);
    std::string target = c.target;
    if (target.starts_with("@")) target = dir.Path().string() + target.substr(1);
    const fs::path link = dir / "play" / "Cratory.ini";
    fs::create_symlink(target, link);
    if (!c.hop.empty()) fs::create_symlink(c.hop, dir / "play" / "hop");

    const std::string report = TryWrite(link, "box", "box2", "30");

    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    EXPECT_EQ(fs::read_symlink(link), target) << c.what;
    if (c.after.empty()) {
      EXPECT_EQ(report, "Unable to write to " + link.string()) << c.what;
      EXPECT_EQ(ReadFile(saved), "[box]\nbox1=9\n") << c.what;
      EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"saved.ini"}) << c.what;
      continue;
    }
    EXPECT_EQ(report, "written") << c.what;
    const fs::path real = dir / "real" / c.realName;
    EXPECT_EQ(ReadFile(real), c.after) << c.what;
    EXPECT_EQ(IniFile(link.string()).ReadString("box", "box2"), "30") << c.what;
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    if (c.realName == "saved.ini") {
      EXPECT_EQ(status.st_mode & 07777, 0600u) << c.what;
      if (IsRoot()) {
        EXPECT_EQ(status.st_uid, kPlayer) << c.what;
        EXPECT_EQ(status.st_gid, kPlayer) << c.what;
      }
      EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"saved.ini"}) << c.what;
    } else {
      EXPECT_EQ(status.st_mode & 07777, 0644u) << c.what;
      EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"new.ini", "saved.ini"})) << c.what;
    }
  }
}

// The reader goes through as many links as the kernel does, so the writer
// must too: at 40 both reach the file, at 41 both stop.
TEST(IniFile, LinkChainsAsLongAsTheKernelFollows) {
  for (const int links : {40, 41}) {
    TempDir dir;
    const fs::path real = dir / "real.ini";
    WriteFile(real, "[box]\nbox1=9\n");
    fs::path next = real;
    for (int i = links - 1; i >= 1; --i) {
      const fs::path hop = dir / ("hop" + std::to_string(i));
      fs::create_symlink(next, hop);
      next = hop;
    }
    const fs::path link = dir / "Cratory.ini";
    fs::create_symlink(next, link);
    const bool kernelReads = std::ifstream(link).is_open();
    EXPECT_EQ(kernelReads, links == 40) << links;

    const std::string report = TryWrite(link, "box", "box2", "30");

    if (links == 40) {
      EXPECT_EQ(report, "written");
      EXPECT_EQ(ReadFile(real), "[box]\nbox1=9\nbox2=30\n");
      EXPECT_EQ(IniFile(link.string()).ReadString("box", "box2"), "30");
    } else {
      EXPECT_EQ(report, "Unable to write to " + link.string());
      EXPECT_EQ(ReadFile(real), "[box]\nbox1=9\n");
    }
    EXPECT_TRUE(fs::is_symlink(link)) << links;
  }
}

// Takes the lock the way a copy of the game does, on the lock file beside
// path; returns its descriptor.
int TakeTheLock(const fs::path& path) {
  const fs::path lock = path.parent_path() / ("." + path.filename().string() + ".lock");
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fd < 0 || ::fcntl(fd, F_SETLK, &whole) != 0) return -1;
  return fd;
}

// Lets go of a lock TakeTheLock took, as a copy of the game does.
void LetGo(const fs::path& path, int fd) {
  ::unlink((path.parent_path() / ("." + path.filename().string() + ".lock")).c_str());
  ::close(fd);
}

// A stand-in copy of the game that takes the lock, holds it through `hold`
// and lets go; its process id once it holds the lock, -1 when it could not
// take it.
pid_t CopyHoldingTheLock(const fs::path& path, const std::function<void()>& hold) {
  int held[2];
  if (::pipe(held) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int lock = TakeTheLock(path);
    const char c = lock >= 0 ? 'l' : 'x';
    if (::write(held[1], &c, 1) != 1 || lock < 0) ::_exit(2);
    hold();
    LetGo(path, lock);
    ::_exit(0);
  }
  char c = 0;
  const bool holds = pid > 0 && ::read(held[0], &c, 1) == 1 && c == 'l';
  ::close(held[0]);
  ::close(held[1]);
  if (!holds && pid > 0) ::waitpid(pid, nullptr, 0);
  return holds ? pid : -1;
}

// While another copy holds the lock, a write waits, and then builds on what
// that copy wrote. The writing copy tells when it first pauses for the lock,
// and the holder lets go only then.
TEST(IniFile, AWriteWaitsForTheCopyHoldingTheLock) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  WriteFile(path, "[box]\nbox1=1\n");
  const int lock = TakeTheLock(path);
  ASSERT_GE(lock, 0);
  int paused[2];
  int go[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(go), 0);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(lock);
    ::close(paused[0]);
    ::close(go[1]);
    bool first = true;
    IniFile ini(path.string(), [&](std::chrono::milliseconds) {
      char c = 'p';
      if (first && (::write(paused[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)) ::_exit(2);
      first = false;
    });
    try {
      ini.WriteInteger("box", "box3", 3);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(first ? 3 : 0);  // 3: it never paused, so it went ahead of the holder
  }
  ::close(paused[1]);
  ::close(go[0]);
  char c = 0;
  const bool waiting = ::read(paused[0], &c, 1) == 1;
  EXPECT_TRUE(waiting) << "the write never waited for the lock";
  WriteFile(path, "[box]\nbox1=1\nbox2=2\n");  // this copy's own change
  LetGo(path, lock);
  if (waiting) {
    ASSERT_EQ(::write(go[1], &c, 1), 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(paused[0]);
  ::close(go[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(path), "[box]\nbox1=1\nbox2=2\nbox3=3\n");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Cratory.ini"});
}

// A copy stopped while it holds the lock (Ctrl-Z in a terminal, a debugger)
// would hold it for ever: a write waits for it only a while, then fails,
// saying which copy holds the file, and leaves the file as it was. The next
// write tries again.
TEST(IniFile, ACopyStoppedWhileHoldingTheLockIsNotWaitedForEver) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  WriteFile(path, "[box]\nbox1=1\n");
  const pid_t pid = CopyHoldingTheLock(path, [] { ::raise(SIGSTOP); });
  ASSERT_GT(pid, 0) << "the stand-in copy could not take the lock";
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));

  int pauses = 0;
  IniFile ini(path.string(), [&](std::chrono::milliseconds) { ++pauses; });
  EXPECT_EQ(TryWriteWith(ini, "box", "box2", "2"), "Unable to write to " + path.string() +
                                                       ": another copy of the game (process " +
                                                       std::to_string(pid) + ") holds it");
  EXPECT_GT(pauses, 0);  // it did wait for its turn first
  EXPECT_EQ(ReadFile(path), "[box]\nbox1=1\n");

  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ini.WriteInteger("box", "box2", 2);
  EXPECT_EQ(ReadFile(path), "[box]\nbox1=1\nbox2=2\n");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Cratory.ini"});
}

// Copies taking their turns at the file keep a write waiting for as long as
// they write, however long that is; only a wait in which no copy wrote ends
// it. Here the lock's holder lets go after forty pauses of the waiting
// write, long past one wait, and the file changes at each pause.
TEST(IniFile, AWriteWaitsAsLongAsOtherCopiesWrite) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  WriteFile(path, "[box]\nbox1=1\n");
  int letGo[2];
  ASSERT_EQ(::pipe(letGo), 0);
  const pid_t pid = CopyHoldingTheLock(path, [&] {
    char c = 0;
    if (::read(letGo[0], &c, 1) != 1) ::_exit(2);
  });
  ASSERT_GT(pid, 0) << "the stand-in copy could not take the lock";
  const char c = 'g';
  int pauses = 0;
  IniFile ini(path.string(), [&](std::chrono::milliseconds) {
    ++pauses;
    if (pauses < 40) {
      WriteFile(path, "[box]\nbox1=" + std::to_string(pauses) + "\n");  // another copy's turn
    } else if (pauses == 40) {
      ASSERT_EQ(::write(letGo[1], &c, 1), 1);
      ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    }
  });
  EXPECT_EQ(TryWriteWith(ini, "box", "box2", "2"), "written");
  EXPECT_EQ(pauses, 40);
  EXPECT_EQ(ReadFile(path), "[box]\nbox1=39\nbox2=2\n");
  for (const int fd : letGo) ::close(fd);
  if (pauses < 40) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

TEST(IniFile, CopiesWritingAtOnceLoseNoUpdate) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  EXPECT_EQ(CopiesWriteAtOnce(path, 4, 25), "");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Cratory.ini"});
}

// The file that a run of writes box1=1, box2=2, ... up to boxN=N leaves.
std::string AfterWrites(int n) {
  std::string content = "[box]\r\n";
  for (int i = 1; i <= n; ++i)
    content += "box" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  return content;
}

TEST(IniFile, AWriteKilledPartWayLeavesAWholeFileAndNoTrace) {
  TempDir dir;
  const fs::path path = dir / "Cratory.ini";
  // What a killed write of ours leaves goes at the next write; nothing else does.
  WriteFile(dir / ".Cratory.ini.tmp-Ab12Cd", "[box]\r\nbox1=");
  const std::set<std::string> others = {"Cratory.ini.backup",       ".Cratory.ini.tmp-Ab12C",
                                        ".Cratory.ini.tmp-Ab12Cd7", ".Cratory.ini.tmp-Ab_2Cd",
                                        "Cratory.ini.Ab12Cd",       ".Other.ini.tmp-Ab12Cd",
                                        ".Cratory.ini.tmp-Folder"};
  for (const std::string& name : others) WriteFile(dir / name, "mine");
  fs::remove(dir / ".Cratory.ini.tmp-Folder");
  fs::create_directory(dir / ".Cratory.ini.tmp-Folder");
  // A link of that name is not a temp file of ours either: they are regular files.
  fs::create_symlink("elsewhere", dir / ".Cratory.ini.tmp-Link12");
  IniFile(path.string()).WriteInteger("box", "box1", 1);
  std::set<std::string> expected = others;
  expected.insert(".Cratory.ini.tmp-Link12");
  expected.insert("Cratory.ini");
  EXPECT_EQ(Names(dir.Path()), expected);
  for (const std::string& name : others) fs::remove(dir / name);
  fs::remove(dir / ".Cratory.ini.tmp-Link12");

  // A copy killed at whatever point of its writes it has reached.
  const pid_t pid = ::fork();
  if (pid == 0) {
    IniFile ini(path.string());
    for (int i = 2;; ++i) ini.WriteInteger("box", "box" + std::to_string(i), i);
  }
  IniFile ini(path.string());
  int status = 0;
  while (ini.ReadInteger("box", "box20", 0) != 20) {
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the writing copy stopped";
    ::usleep(1000);
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  const std::string content = ReadFile(path);
  int last = 0;
  while (ini.ReadInteger("box", "box" + std::to_string(last + 1), 0) == last + 1) ++last;
  EXPECT_GE(last, 20);
  EXPECT_EQ(content, AfterWrites(last));  // whole: every write before the kill, nothing else

  ini.WriteInteger("box", "box1", 1);
  EXPECT_EQ(ReadFile(path), AfterWrites(last));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Cratory.ini"});
}

// A current directory that was removed has no name; the game still uses it by
// its relative name, so reads find nothing and a write fails with the error,
// never falling through to the root folder.
TEST(IniFile, AFolderWithoutANameIsStillTheCurrentOne) {
  const std::string report = AsPlayer([] {
    std::string folder = (fs::temp_directory_path() / "cratory-gone-XXXXXX").string();
    if (!::mkdtemp(folder.data()) || ::chdir(folder.c_str()) != 0 || ::rmdir(folder.c_str()) != 0)
      return std::string("no removed folder to stand in");
    const std::string appDir = CurrentAppDir();
    const fs::path path = AppPath(appDir, kSettingsFileName);
    const std::int32_t level = IniFile(path.string()).ReadInteger("score", "lastscore", 0);
    return appDir + " " + std::to_string(level) + " " + TryWrite(path, "score", "lastscore", "3");
  });
  EXPECT_EQ(report, ". 0 Unable to write to ./Cratory.ini");
}

}  // namespace
}  // namespace cratory
