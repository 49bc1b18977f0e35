#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cratory {

// A level record: 14 x 16 cells, each a little-endian signed 32-bit code,
// row by row from the top, no header.
inline constexpr std::size_t kRecordSize = 896;
inline constexpr std::string_view kLevelType = "bbk";

using RecordBytes = std::span<const std::uint8_t>;

// Finds built-in records by type and name, both compared without regard to case.
class LevelStore {
 public:
  virtual ~LevelStore() = default;
  virtual std::optional<RecordBytes> Find(std::string_view type, std::string_view name) const = 0;
  // Level levelNo's record: the one of the level type named box<levelNo>.
  std::optional<RecordBytes> Level(std::int32_t levelNo) const;
};

// The records compiled into the program from resources/levels.
const LevelStore& BuiltinLevels();

// Raised when a record asked for is missing or malformed; the text names it.
class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace cratory
