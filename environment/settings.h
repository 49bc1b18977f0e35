#pragma once

#include <cstdint>
#include <string>

#include "environment/ini_file.h"

namespace cratory {

// What the game keeps between runs, in the settings file Cratory.ini in the
// game's folder. This is the one place that knows the file's sections and
// keys: [score] lastscore, the level being played; [sound] sound, the sound
// switch as 1 or 0; [box] box1 to box100, the best move count of each level.
// Reads never fail; a refused write throws IniFileError.
class Settings {
 public:
  // The file need not exist: nothing is read or written until asked.
  explicit Settings(const std::string& appDir);

  const std::string& Path() const { return file_.Path(); }

  // 0 when none is kept; the level load pulls it into range.
  std::int32_t ReadLastLevel() const;
  void WriteLastLevel(std::int32_t levelNo);

  // On when none is kept.
  bool ReadSoundOn() const;
  void WriteSoundOn(bool on);

  // 0 when none is kept or the value is unreadable.
  std::int32_t ReadBestCount(std::int32_t levelNo) const;
  void WriteBestCount(std::int32_t levelNo, std::int32_t count);

 private:
  IniFile file_;
};

}  // namespace cratory
