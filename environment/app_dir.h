#pragma once

#include <string>

namespace cratory {

// The folder where the game finds its settings file and sounds: the current
// directory without a trailing separator, so every file is AppDir followed by
// a name that starts with the separator. The root gives an empty text.
std::string AppDirFrom(std::string currentDir);
// AppDir of the current directory; "." when the system can't name it.
std::string CurrentAppDir();

// AppDir + separator + relative path with '/' between its parts.
std::string AppPath(const std::string& appDir, const std::string& relative);

inline constexpr const char* kSettingsFileName = "Cratory.ini";

}  // namespace cratory
