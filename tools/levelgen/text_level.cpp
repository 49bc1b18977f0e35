#include "tools/levelgen/text_level.h"

#include <algorithm>
#include <vector>

namespace cratory::levelgen {

std::optional<Grid> ParseLevelText(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Grid> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() != ';') lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  auto blank = [](std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
  };
  // Blank lines around the level are dropped in one go: any number of them
  // costs one pass.
  const auto first = std::find_if_not(lines.begin(), lines.end(), blank);
  lines.erase(lines.begin(), first);
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
  if (!lines.empty() && lines.front().substr(0, 3) == "BOX") lines.erase(lines.begin());
  if (lines.empty()) return fail("the file holds no level");
  if (lines.size() > static_cast<std::size_t>(kRows)) {
    return fail("the level has " + std::to_string(lines.size()) + " lines; at most " +
                std::to_string(kRows) + " fit the board");
  }
  Grid grid{};
  grid.fill(kOutside);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::string_view line = lines[row];
    if (line.size() > static_cast<std::size_t>(kCols)) {
      return fail("line " + std::to_string(row + 1) + " has " + std::to_string(line.size()) +
                  " characters; at most " + std::to_string(kCols) + " fit the board");
    }
    for (std::size_t col = 0; col < line.size(); ++col) {
      const char c = line[col];
      CellCode code;
      switch (c) {
        case ' ':
        case '-':
          code = kFloor;
          break;
        case '#':
          code = kWall;
          break;
        case '_':
          code = kOutside;
          break;
        case '$':
          code = kBoxOnFloor;
          break;
        case '.':
          code = kTarget;
          break;
        case '*':
          code = kBoxOnTarget;
          break;
        case '@':
          code = kKeeperStart;
          break;
        case '+':
          code = kKeeperStartOnTarget;
          break;
        default:
          return fail("line " + std::to_string(row + 1) + " column " + std::to_string(col + 1) +
                      ": unknown character '" + std::string(1, c) + "'");
      }
      grid[row * kCols + col] = code;
    }
  }
  return grid;
}

}  // namespace cratory::levelgen
