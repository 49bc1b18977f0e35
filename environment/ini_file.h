#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cratory {

class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a write waits between its tries for the lock of a file that another
// copy of the game is writing.
using LockPause = std::function<void(std::chrono::milliseconds)>;
void SleepFor(std::chrono::milliseconds pause);

// The settings file. It keeps nothing but its path: every read asks the file
// and every write goes to the file at once.
//
// Reading follows the usual initialisation-file rules: CR, LF and CR LF each
// end a line, a leading UTF-8 byte-order mark is no part of the first line,
// section and key names match without regard to case, a value ends at a NUL
// byte, white space around names and values does not count (blank, tab,
// vertical tab, form feed and Ctrl-Z), one pair of matching quotes around a
// value is dropped, and the first of two equal sections or keys wins. A '['
// without its ']' starts no section. Lines starting with ';' or '#' and lines
// without '=' are no keys. Reads of one value never fail: a file that can't
// be read has no values, like a missing one.
//
// A write changes only the line it must and keeps every other byte. It goes
// through symbolic links to the real file, and replaces that file atomically
// (a crash can't leave it half written) with the same owner and mode. Copies
// of the game that write the same file at once take turns, so no update is
// lost. A write waits for its turn while other copies write; when the file
// has not changed for a second while it waited (a copy holds the lock and
// does not write, stopped say) it fails, saying that another copy holds the
// file (and which, when the system tells). A write
// that fails throws IniFileError("Unable to write to <path>"), with the path
// as given and, where it helps, why: a file that exists but can't be read or
// written is never replaced.
class IniFile {
 public:
  explicit IniFile(std::string path, LockPause pause = SleepFor)
      : path_(std::move(path)), pause_(std::move(pause)) {}

  const std::string& Path() const { return path_; }

  // The whole file, read once, for values that must not be taken for missing
  // ones when the file can't be read: nullopt when there is no file; when
  // there is one that can't be read, IniFileError("Unable to read <path>:
  // <why>").
  std::optional<std::string> ReadWhole() const;

  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  std::string path_;
  LockPause pause_;
};

// The rules on a file's contents, apart from the file itself (also for fuzzing).
std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key);
std::int32_t IniInteger(std::string_view content, std::string_view section, std::string_view key,
                        std::int32_t defaultValue);
std::string SetIniValue(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace cratory
