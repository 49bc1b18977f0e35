#include "base/whole_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace cratory {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  // A folder opens as a stream here, and only its reading fails.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace cratory
