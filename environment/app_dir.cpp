#include "environment/app_dir.h"

#include <filesystem>
#include <system_error>

namespace cratory {

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
}  // namespace

std::string AppDirFrom(std::string dir) {
  if (!dir.empty() && (dir.back() == kSeparator || dir.back() == '/')) dir.pop_back();
#ifdef _WIN32
  // No Windows folder name ends in a blank, so trailing control characters and
  // blanks are noise. Elsewhere a name may end in one, and stripping it would
  // point the game at another folder.
  while (!dir.empty() && static_cast<unsigned char>(dir.back()) <= 32) dir.pop_back();
#endif
  return dir;
}

std::string CurrentAppDir() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  // A folder that was removed, or one above which the player may not look, has
  // no name to report; its relative name still reaches it. An empty AppDir
  // would point at the root instead.
  if (ec) return ".";
  return AppDirFrom(cwd.string());
}

std::string AppPath(const std::string& appDir, const std::string& relative) {
  std::string path = appDir;
  path += kSeparator;
  for (char c : relative) path += c == '/' ? kSeparator : c;
  return path;
}

}  // namespace cratory
