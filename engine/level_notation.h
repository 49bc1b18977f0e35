#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_state.h"
#include "engine/level_store.h"

namespace cratory {

// The readable form of a level: 14 lines of 16 characters.
//   _ outside  # wall  - floor  $ box  . target  * box on target
//   @ keeper on floor  + keeper on target
// Codes that have no character are shown as '?'.
using Grid = std::array<CellCode, kCellCount>;
static_assert(kRecordSize == sizeof(CellCode) * kCellCount);

char CellChar(CellCode code);
std::optional<CellCode> CharCell(char c);

// Parses exactly 14 lines of 16 characters; on failure says why in *error.
std::optional<Grid> ParseGrid(std::string_view text, std::string* error);
std::string FormatGrid(const Grid& grid);

}  // namespace cratory

namespace cratory {

struct NamedGrid {
  std::string name;  // as written after the header, e.g. "BOX7"
  Grid grid;
};

// Reads a file of levels: each is a header line "BOX<n>" followed by its 14
// lines; lines outside a level that are blank or start with ';' are skipped.
std::optional<std::vector<NamedGrid>> ParseLevelFile(std::string_view text, std::string* error);

// Encodes a grid as a level record: 224 little-endian signed 32-bit codes.
std::array<unsigned char, kRecordSize> EncodeRecord(const Grid& grid);

// A record read back into a grid; nullopt when it is not 896 bytes long.
std::optional<Grid> DecodeRecord(RecordBytes bytes);

// Lines without their endings ("\n" or "\r\n"); a last line without one counts too.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace cratory
