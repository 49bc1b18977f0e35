#include "environment/settings.h"

#include "environment/app_dir.h"

namespace cratory {

namespace {

std::string BestCountKey(std::int32_t levelNo) {
  return "box" + std::to_string(levelNo);
}

}  // namespace

Settings::Settings(const std::string& appDir) : file_(AppPath(appDir, kSettingsFileName)) {}

std::int32_t Settings::ReadLastLevel() const {
  return file_.ReadInteger("score", "lastscore", 0);
}

void Settings::WriteLastLevel(std::int32_t levelNo) {
  file_.WriteInteger("score", "lastscore", levelNo);
}

bool Settings::ReadSoundOn() const {
  return file_.ReadBool("sound", "sound", true);
}

void Settings::WriteSoundOn(bool on) {
  file_.WriteBool("sound", "sound", on);
}

std::int32_t Settings::ReadBestCount(std::int32_t levelNo) const {
  return file_.ReadInteger("box", BestCountKey(levelNo), 0);
}

void Settings::WriteBestCount(std::int32_t levelNo, std::int32_t count) {
  file_.WriteInteger("box", BestCountKey(levelNo), count);
}

}  // namespace cratory
