#include "tools/levelgen/level_check.h"

#include <algorithm>

namespace cratory {

namespace {

bool IsOpen(CellCode c) {
  return c == kFloor || c == kBoxOnFloor || c == kTarget || c == kBoxOnTarget || c == kKeeperStart;
}

std::string Where(int row, int col) {
  return "row " + std::to_string(row + 1) + " column " + std::to_string(col + 1);
}

}  // namespace

std::vector<LevelProblem> CheckLevel(const Grid& grid) {
  std::vector<LevelProblem> problems;
  auto at = [&](int row, int col) { return grid[row * kCols + col]; };

  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const CellCode c = at(row, col);
      if (c != kOutside && c != kWall && !IsOpen(c)) {
        problems.push_back({1, "unknown code " + std::to_string(c) + " at " + Where(row, col)});
      }
    }
  }

  int keepers = 0;
  int keeperRow = -1;
  int keeperCol = -1;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const CellCode c = at(row, col);
      if (IsKeeper(c)) {
        ++keepers;
        if (c == kKeeperStart) keeperRow = row, keeperCol = col;
        if (c != kKeeperStart) {
          problems.push_back({2, "the keeper at " + Where(row, col) + " has code " +
                                     std::to_string(c) + ", not 57 (on floor, facing down)"});
        }
      }
    }
  }
  if (keepers != 1) {
    problems.push_back({2, std::to_string(keepers) + " keepers instead of one"});
  }

  const int loose = static_cast<int>(std::count(grid.begin(), grid.end(), kBoxOnFloor));
  const int free = static_cast<int>(std::count(grid.begin(), grid.end(), kTarget));
  if (loose != free) {
    problems.push_back({3, std::to_string(loose) + " boxes off target but " + std::to_string(free) +
                               " free targets"});
  } else if (loose < 1 || loose > 30) {
    problems.push_back({3, std::to_string(loose) + " boxes to place; must be 1 to 30"});
  }

  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const bool border = row == 0 || row == kRows - 1 || col == 0 || col == kCols - 1;
      const CellCode c = at(row, col);
      if (border && c != kOutside && c != kWall) {
        problems.push_back(
            {4, "code " + std::to_string(c) + " on the border at " + Where(row, col)});
      }
    }
  }

  // Reachability through open cells; a keeper with a wrong code still
  // anchors the walk so that rule 5 is judged on its own.
  if (keeperRow < 0) {
    for (int i = 0; i < kRows * kCols && keeperRow < 0; ++i) {
      if (IsKeeper(grid[i])) keeperRow = i / kCols, keeperCol = i % kCols;
    }
  }
  auto openish = [&](int row, int col) {
    const CellCode c = at(row, col);
    return IsOpen(c) || IsKeeper(c);
  };
  std::vector<bool> seen(kRows * kCols, false);
  if (keeperRow >= 0) {
    std::vector<int> stack{keeperRow * kCols + keeperCol};
    seen[stack.back()] = true;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int row = i / kCols;
      const int col = i % kCols;
      const int dr[] = {-1, 1, 0, 0};
      const int dc[] = {0, 0, -1, 1};
      for (int d = 0; d < 4; ++d) {
        const int r = row + dr[d];
        const int c = col + dc[d];
        if (r < 0 || r >= kRows || c < 0 || c >= kCols) continue;
        if (seen[r * kCols + c] || !openish(r, c)) continue;
        seen[r * kCols + c] = true;
        stack.push_back(r * kCols + c);
      }
    }
  }
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (!openish(row, col)) continue;
      if (!seen[row * kCols + col]) {
        problems.push_back({5, "open cell at " + Where(row, col) + " cannot be reached"});
      }
      const int dr[] = {-1, 1, 0, 0};
      const int dc[] = {0, 0, -1, 1};
      for (int d = 0; d < 4; ++d) {
        const int r = row + dr[d];
        const int c = col + dc[d];
        // Beyond the board counts as outside too.
        if (r < 0 || r >= kRows || c < 0 || c >= kCols || at(r, c) == kOutside) {
          problems.push_back({5, "open cell at " + Where(row, col) + " touches the outside"});
          break;
        }
      }
    }
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const LevelProblem& a, const LevelProblem& b) { return a.rule < b.rule; });
  return problems;
}

}  // namespace cratory
