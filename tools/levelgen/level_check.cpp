#include "tools/levelgen/level_check.h"

#include <algorithm>

#include "engine/flood_fill.h"

namespace cratory {

namespace {

using Problems = std::vector<LevelProblem>;

CellCode At(const Grid& grid, int row, int col) {
  return grid[row * kCols + col];
}

bool IsOpen(CellCode c) {
  return c == kFloor || c == kBoxOnFloor || c == kTarget || c == kBoxOnTarget || c == kKeeperStart;
}

// Open for rule 5: a keeper with a wrong code still stands on open ground.
bool IsOpenOrKeeper(CellCode c) {
  return IsOpen(c) || IsKeeper(c);
}

std::string Where(int row, int col) {
  return "row " + std::to_string(row + 1) + " column " + std::to_string(col + 1);
}

// Rule 1: only the codes 0 1 2 3 4 7 57.
void CheckCodes(const Grid& grid, Problems& problems) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const CellCode c = At(grid, row, col);
      if (c != kOutside && c != kWall && !IsOpen(c)) {
        problems.push_back({1, "unknown code " + std::to_string(c) + " at " + Where(row, col)});
      }
    }
  }
}

// Rule 2: exactly one keeper, standing on floor and facing down.
void CheckKeeper(const Grid& grid, Problems& problems) {
  int keepers = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const CellCode c = At(grid, row, col);
      if (!IsKeeper(c)) continue;
      ++keepers;
      if (c != kKeeperStart) {
        problems.push_back({2, "the keeper at " + Where(row, col) + " has code " +
                                   std::to_string(c) + ", not 57 (on floor, facing down)"});
      }
    }
  }
  if (keepers != 1) {
    problems.push_back({2, std::to_string(keepers) + " keepers instead of one"});
  }
}

// Rule 3: as many loose boxes as free targets, 1 to 30 of each.
void CheckBoxes(const Grid& grid, Problems& problems) {
  const int loose = static_cast<int>(std::count(grid.begin(), grid.end(), kBoxOnFloor));
  const int free = static_cast<int>(std::count(grid.begin(), grid.end(), kTarget));
  if (loose != free) {
    problems.push_back({3, std::to_string(loose) + " boxes off target but " + std::to_string(free) +
                               " free targets"});
  } else if (loose < 1 || loose > 30) {
    problems.push_back({3, std::to_string(loose) + " boxes to place; must be 1 to 30"});
  }
}

// Rule 4: the border ring holds only outside and wall.
void CheckBorder(const Grid& grid, Problems& problems) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const bool border = row == 0 || row == kRows - 1 || col == 0 || col == kCols - 1;
      const CellCode c = At(grid, row, col);
      if (border && c != kOutside && c != kWall) {
        problems.push_back(
            {4, "code " + std::to_string(c) + " on the border at " + Where(row, col)});
      }
    }
  }
}

// Where the walk of rule 5 starts: the (last) keeper standing as a level
// starts, else the first keeper of any code, so that rule 5 is judged on its
// own; -1 without a keeper.
int WalkStart(const Grid& grid) {
  int start = -1;
  for (int i = 0; i < kRows * kCols; ++i) {
    if (grid[i] == kKeeperStart) start = i;
  }
  for (int i = 0; i < kRows * kCols && start < 0; ++i) {
    if (IsKeeper(grid[i])) start = i;
  }
  return start;
}

// The cells the keeper can walk to, boxes aside.
std::vector<bool> Reachable(const Grid& grid) {
  std::vector<bool> seen(static_cast<std::size_t>(kRows) * kCols, false);
  const int start = WalkStart(grid);
  if (start < 0) return seen;
  seen[start] = true;
  std::vector<int> order;
  FloodFill(start, order, BoardNeighbour, [&](int, int, int to) {
    if (seen[to] || !IsOpenOrKeeper(grid[to])) return false;
    seen[to] = true;
    return true;
  });
  return seen;
}

// Beyond the board counts as outside too.
bool TouchesOutside(const Grid& grid, int cell) {
  for (int d = 0; d < static_cast<int>(kDirections.size()); ++d) {
    const int next = BoardNeighbour(cell, d);
    if (next < 0 || grid[next] == kOutside) return true;
  }
  return false;
}

// Rule 5: every open cell is reachable from the keeper and none touches
// outside.
void CheckEnclosure(const Grid& grid, Problems& problems) {
  const std::vector<bool> reachable = Reachable(grid);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const int cell = row * kCols + col;
      if (!IsOpenOrKeeper(grid[cell])) continue;
      if (!reachable[cell]) {
        problems.push_back({5, "open cell at " + Where(row, col) + " cannot be reached"});
      }
      if (TouchesOutside(grid, cell)) {
        problems.push_back({5, "open cell at " + Where(row, col) + " touches the outside"});
      }
    }
  }
}

}  // namespace

std::vector<LevelProblem> CheckLevel(const Grid& grid) {
  std::vector<LevelProblem> problems;
  CheckCodes(grid, problems);
  CheckKeeper(grid, problems);
  CheckBoxes(grid, problems);
  CheckBorder(grid, problems);
  CheckEnclosure(grid, problems);
  return problems;
}

}  // namespace cratory
