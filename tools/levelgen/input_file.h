#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cratory::levelgen {

// No levels or solutions file comes near this: the hundred built-in levels
// with their notes take tens of KiB, their solutions a few KiB, and even a
// hundred solutions of thousands of moves each stay under one MiB.
inline constexpr std::int64_t kMaxInputBytes = std::int64_t{4} << 20;

// The bytes of a level, levels or solutions file named on the command line.
// Only a regular file of at most kMaxInputBytes is read: a FIFO, a device or
// a folder is refused at once, never waited on or read without end. On
// failure says why in *error ("cannot read", "a FIFO, not a regular file",
// ...), to follow the path in a message.
std::optional<std::string> ReadInputFile(const std::string& path, std::string* error);

}  // namespace cratory::levelgen
