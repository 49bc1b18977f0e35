/*
 * Keeps the game's values in the settings file in the game folder, through one IniFile. Start
 * values come from a single ReadWhole, so both share one snapshot of the file, while best counts
 * are read and written one key at a time.
 */
#include "environment/settings.h"

#include "environment/app_dir.h"

namespace cratory {

namespace {

// Level 7 gives key "box7"; the read and the write both use this, so they meet on the same line of
// [box].
std::string BestCountKey(std::int32_t levelNo) {
  return "box" + std::to_string(levelNo);
}

}  // namespace

Settings::Settings(const std::string& appDir, LockPause pause)
    : file_(AppPath(appDir, kSettingsFileName), std::move(pause)) {}

std::optional<Settings::StartValues> Settings::ReadStartValues(
    const std::function<void(const std::string& error)>& report) const {
  std::optional<std::string> content;
  try {
    content = file_.ReadWhole();
  } catch (const IniFileError& first) {
    // Only the first failure is shown; a second failure returns nullopt without another report.
    report(first.what());
    try {
      content = file_.ReadWhole();
    } catch (const IniFileError&) {
      return std::nullopt;
    }
  }
  // No file at all is not an error: the defaults, level 0 and sound on, are used.
  if (!content) return StartValues{};
  const StartValues defaults;
  return StartValues{IniInteger(*content, "score", "lastscore", defaults.lastLevel),
                     IniInteger(*content, "sound", "sound", defaults.soundOn ? 1 : 0) != 0};
}

void Settings::WriteLastLevel(std::int32_t levelNo) {
  file_.WriteInteger("score", "lastscore", levelNo);
}

void Settings::WriteSoundOn(bool on) {
  file_.WriteBool("sound", "sound", on);
}

std::int32_t Settings::ReadBestCount(std::int32_t levelNo) {
  return file_.ReadInteger("box", BestCountKey(levelNo), 0);
}

void Settings::WriteBestCount(std::int32_t levelNo, std::int32_t count) {
  file_.WriteInteger("box", BestCountKey(levelNo), count);
}

}  // namespace cratory
