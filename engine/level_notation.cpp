/*
 * Converts levels between three forms: the readable text of 14 lines, the Grid of cell codes, and
 * the 896-byte record compiled into the game. ParseLevelFile splits a file with SplitLines, and
 * ReadLevelAt rejoins each level's 14 lines for ParseGrid, which maps characters through CharCell.
 * FormatGrid goes back through CellChar, and EncodeRecord and DecodeRecord turn a Grid into
 * little-endian bytes and back.
 */
#include "engine/level_notation.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cratory {

// Keeper codes are caught by the predicates after the switch, since they are tested by kind rather
// than matched as single constants.
char CellChar(CellCode code) {
  switch (code) {
    case kOutside:
      return '_';
    case kWall:
      return '#';
    case kFloor:
      return '-';
    case kBoxOnFloor:
      return '$';
    case kTarget:
      return '.';
    case kBoxOnTarget:
      return '*';
    default:
      if (IsKeeperOnFloor(code)) return '@';
      if (IsKeeperOnTarget(code)) return '+';
      return '?';
  }
}

std::optional<CellCode> CharCell(char c) {
  switch (c) {
    case '_':
      return kOutside;
    case '#':
      return kWall;
    case '-':
      return kFloor;
    case '$':
      return kBoxOnFloor;
    case '.':
      return kTarget;
    case '*':
      return kBoxOnTarget;
    case '@':
      return kKeeperStart;
    case '+':
      return kKeeperStartOnTarget;
    default:
      return std::nullopt;
  }
}

// Empty text gives no lines, and a final '\n' adds no empty line after it: "a\r\n\nb\n" gives "a",
// "", "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<Grid> ParseGrid(std::string_view text, std::string* error) {
  const std::vector<std::string_view> lines = SplitLines(text);
  auto fail = [&](std::string why) -> std::optional<Grid> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Lines are counted after SplitLines, so a trailing newline is allowed but a blank fifteenth
  // line fails.
  if (lines.size() != static_cast<std::size_t>(kRows)) {
    return fail("expected " + std::to_string(kRows) + " lines, found " +
                std::to_string(lines.size()));
  }
  Grid grid{};
  for (int row = 0; row < kRows; ++row) {
    const std::string_view line = lines[row];
    if (line.size() != static_cast<std::size_t>(kCols)) {
      return fail("line " + std::to_string(row + 1) + " has " + std::to_string(line.size()) +
                  " characters, not " + std::to_string(kCols));
    }
    for (int col = 0; col < kCols; ++col) {
      const std::optional<CellCode> code = CharCell(line[col]);
      if (!code) {
        return fail("line " + std::to_string(row + 1) + " column " + std::to_string(col + 1) +
                    ": unknown character '" + std::string(1, line[col]) + "'");
      }
      grid[row * kCols + col] = *code;
    }
  }
  return grid;
}

std::string FormatGrid(const Grid& grid) {
  std::string out;
  // 14 rows of 16 characters plus a newline each is 238 bytes; the last '\n' adds no line when
  // ParseGrid reads the text back.
  out.reserve(static_cast<std::size_t>(kRows) * (kCols + 1));
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) out += CellChar(grid[row * kCols + col]);
    out += '\n';
  }
  return out;
}

}  // namespace cratory

namespace cratory {

namespace {

// The level whose header line is lines[at], with the 14 lines after it.
std::optional<NamedGrid> ReadLevelAt(const std::vector<std::string_view>& lines, std::size_t at,
                                     std::string* error) {
  const std::string header(lines[at]);
  const std::string where = "level " + header + " (line " + std::to_string(at + 1) + ")";
  // at is below lines.size(), so the subtraction can't wrap; with 20 lines and a header at index
  // 6, only 13 follow, and the level is cut short.
  if (lines.size() - at - 1 < static_cast<std::size_t>(kRows)) {
    if (error) *error = where + " is cut short";
    return std::nullopt;
  }
  std::string block;
  // The rows are rejoined so that ParseGrid checks them as it would a standalone grid, and its
  // reason is prefixed with the header and the header's line number.
  for (int r = 1; r <= kRows; ++r) {
    block.append(lines[at + r]);
    block += '\n';
  }
  block.pop_back();
  std::string why;
  std::optional<Grid> grid = ParseGrid(block, &why);
  if (!grid) {
    if (error) *error = where + ": " + why;
    return std::nullopt;
  }
  return NamedGrid{header, *grid};
}

}  // namespace

std::optional<std::vector<NamedGrid>> ParseLevelFile(std::string_view text, std::string* error) {
  const std::vector<std::string_view> lines = SplitLines(text);
  std::vector<NamedGrid> levels;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view line = lines[i];
    // Only lines between levels are tested this way; any other line is taken as a header, whatever
    // it says, and the 14 after it as its grid.
    if (line.empty() || line.front() == ';') {
      ++i;
      continue;
    }
    std::optional<NamedGrid> level = ReadLevelAt(lines, i, error);
    if (!level) return std::nullopt;
    levels.push_back(std::move(*level));
    i += kRows + 1;
  }
  return levels;
}

std::array<unsigned char, kRecordSize> EncodeRecord(const Grid& grid) {
  std::array<unsigned char, kRecordSize> bytes{};
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const auto v = static_cast<std::uint32_t>(grid[i]);
    // Least significant byte first: a code of -1 becomes four 0xFF bytes.
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
  }
  return bytes;
}

std::optional<Grid> DecodeRecord(RecordBytes bytes) {
  // Length is the only check: every 4-byte value becomes a code, and CellChar shows one it doesn't
  // know as '?'.
  if (bytes.size() != kRecordSize) return std::nullopt;
  Grid grid{};
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(bytes[i * 4]) |
                            static_cast<std::uint32_t>(bytes[i * 4 + 1]) << 8 |
                            static_cast<std::uint32_t>(bytes[i * 4 + 2]) << 16 |
                            static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24;
    grid[i] = static_cast<CellCode>(v);
  }
  return grid;
}

}  // namespace cratory
