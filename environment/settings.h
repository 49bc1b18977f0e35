#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/ports.h"
#include "environment/ini_file.h"

namespace cratory {

// What the game keeps between runs, in the settings file Cratory.ini in the
// game's folder. This is the one place that knows the file's sections and
// keys: [score] lastscore, the level being played; [sound] sound, the sound
// switch as 1 or 0; [box] box1 to box100, the best move count of each level.
// Reads of one value never fail; a refused write throws IniFileError. It is
// the game's store of best move counts.
class Settings final : public BestCountStore {
 public:
  // The file need not exist: nothing is read or written until asked.
  explicit Settings(const std::string& appDir, LockPause pause = SleepFor);

  const std::string& Path() const { return file_.Path(); }

  // What the game starts from: the level and the sound switch.
  struct StartValues {
    std::int32_t lastLevel = 0;  // none kept: the level load pulls it into range
    bool soundOn = true;
  };
  // Both values, from one read of the file. A file that is there but can't
  // be read is no missing file: report is given the error and returns once
  // the player has seen it, and the file is read once more. nullopt when that
  // fails too: the game then knows neither value and must not write them
  // back over the player's.
  std::optional<StartValues> ReadStartValues(
      const std::function<void(const std::string& error)>& report) const;

  void WriteLastLevel(std::int32_t levelNo);
  void WriteSoundOn(bool on);

  // BestCountStore, in [box]. 0 when none is kept or the value is unreadable.
  std::int32_t ReadBestCount(std::int32_t levelNo) override;
  void WriteBestCount(std::int32_t levelNo, std::int32_t count) override;

 private:
  IniFile file_;
};

}  // namespace cratory
