#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cratory {

// A file's bytes as they are; nullopt when it can't be read or is a folder.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace cratory
