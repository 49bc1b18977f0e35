// The level generator: repeatable from its seed, and every level it hands
// out keeps the level rules and is solved by the solution that confirmed it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "engine/level_store.h"
#include "tools/levelgen/generator.h"
#include "tools/levelgen/greedy.h"
#include "tools/levelgen/level_check.h"
#include "tools/levelgen/text_level.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {
namespace {

TEST(Generator, SameSeedSameLevelsAndEveryOneIsSound) {
  for (int boxes : {2, 4}) {
    LevelRequest request;
    request.boxes = boxes;
    request.minRows = request.minCols = 6;
    request.maxRows = request.maxCols = 9;
    request.wantBoxOnTarget = boxes == 4;
    request.candidates = 6;
    Random first(42);
    Random second(42);
    const auto a = GenerateCandidates(request, first);
    const auto b = GenerateCandidates(request, second);
    ASSERT_FALSE(a.empty()) << boxes;
    ASSERT_EQ(a.size(), b.size()) << boxes;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].grid, b[i].grid) << boxes << " " << i;
      for (const LevelProblem& p : CheckLevel(a[i].grid)) {
        ADD_FAILURE() << boxes << " boxes, candidate " << i << ": rule " << p.rule << " " << p.what
                      << "\n"
                      << FormatGrid(a[i].grid);
      }
      EXPECT_EQ(ReplayThroughEngine(a[i].grid, a[i].pushOptimal.solution), "")
          << FormatGrid(a[i].grid);
      const auto count = [&](CellCode c) {
        return std::count(a[i].grid.begin(), a[i].grid.end(), c);
      };
      EXPECT_EQ(count(kBoxOnFloor) + count(kBoxOnTarget), boxes);
      if (request.wantBoxOnTarget) {
        EXPECT_GT(count(kBoxOnTarget), 0);
      }
    }
  }
}

// A cap on the boxes that start home holds for every room handed out, even
// when some boxes are asked to stay home; unlimited, the same rooms start
// with more boxes home than the cap, so the cap is what keeps them out.
TEST(Generator, CapOnBoxesStartingHome) {
  struct Case {
    int boxes;
    bool wantBoxOnTarget;
    int cap;
  };
  for (const Case c : {Case{6, false, 0}, Case{6, true, 2}}) {
    LevelRequest request;
    request.boxes = c.boxes;
    request.minRows = request.minCols = 7;
    request.maxRows = request.maxCols = 10;
    request.wantBoxOnTarget = c.wantBoxOnTarget;
    request.candidates = 16;
    int mostHome = 0;
    Random unlimited(5);
    for (const GeneratedLevel& level : GenerateCandidates(request, unlimited)) {
      mostHome = std::max(mostHome, level.boxesOnTargets);
    }
    EXPECT_GT(mostHome, c.cap) << c.boxes << " boxes: the cap is never tested";
    request.maxBoxesOnTargets = c.cap;
    Random capped(5);
    const auto levels = GenerateCandidates(request, capped);
    EXPECT_FALSE(levels.empty()) << c.boxes << " boxes";
    for (const GeneratedLevel& level : levels) {
      const auto home = std::count(level.grid.begin(), level.grid.end(), kBoxOnTarget);
      EXPECT_LE(home, c.cap) << FormatGrid(level.grid);
      EXPECT_EQ(home, level.boxesOnTargets);
      if (c.wantBoxOnTarget) {
        EXPECT_GT(home, 0) << FormatGrid(level.grid);
      }
      EXPECT_EQ(ReplayThroughEngine(level.grid, level.pushOptimal.solution), "");
    }
  }
}

// The greedy player is the yardstick for levels too plain to keep: it must
// solve what a straight push does and fail where the order of the boxes
// matters, on levels the solver shows solvable.
TEST(GreedyPlayer, SolvesOnlyWhatNeedsNoForesight) {
  struct Case {
    const char* name;
    const char* level;
    bool greedySolves;
  };
  const Case cases[] = {
      {"one push", "#####\n#@$.#\n#####", true},
      {"level 1", "   ###\n   #.#\n   # ####\n ###$ $.#\n #. $@###\n ####$#\n    #.#\n    ###",
       true},
      // The first box home must go to the far end of the blind corridor;
      // the nearest free target would shut the second one out.
      {"deep end first", "#######\n#..   #\n### $ #\n  # $ #\n  #  @#\n  #####", false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto grid = ParseLevelText(c.level, &error);
    ASSERT_TRUE(grid) << error;
    Puzzle puzzle;
    ASSERT_TRUE(puzzle.Load(*grid, &error)) << error;
    SolveOptions options;
    ASSERT_EQ(Solve(puzzle, options).status, SolveStatus::Solved) << c.name;
    EXPECT_EQ(GreedySolves(puzzle), c.greedySolves) << c.name;
  }
}

Grid Turned(const Grid& grid, bool mirror) {
  // A quarter turn of the 14 x 16 board would not fit, so the level is
  // turned within a square of 14 and written back into the board.
  Grid out{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kRows; ++col) {
      const int fromRow = kRows - 1 - col;
      const int fromCol = mirror ? kRows - 1 - row : row;
      out[row * kCols + col] = grid[fromRow * kCols + fromCol];
    }
  }
  return out;
}

TEST(Generator, ShapeKeyIgnoresTurnsMirrorsAndTheKeepersCell) {
  const auto record = BuiltinLevels().Level(1);
  ASSERT_TRUE(record);
  const Grid level1 = *DecodeRecord(*record);
  const std::string key = ShapeKey(level1);
  EXPECT_EQ(ShapeKey(Turned(level1, false)), key);
  EXPECT_EQ(ShapeKey(Turned(level1, true)), key);
  EXPECT_EQ(ShapeKey(Turned(Turned(level1, false), false)), key);
  Grid moved = level1;
  const auto at = [](int row, int col) { return (row - 1) * kCols + (col - 1); };
  moved[at(8, 9)] = kFloor;
  moved[at(7, 9)] = kKeeperStart;
  EXPECT_EQ(ShapeKey(moved), key);
  Grid other = level1;
  other[at(6, 8)] = kWall;  // one more wall is another level
  EXPECT_NE(ShapeKey(other), key);
}

// Floors compared for likeness: the same floor turned, mirrored or moved
// is the same, and a floor with a quarter of it walled off is no longer.
TEST(Generator, FloorOverlapSeesTurnedAndMovedFloorsAsOne) {
  const Grid level1 = *DecodeRecord(*BuiltinLevels().Level(1));
  EXPECT_DOUBLE_EQ(FloorOverlap(level1, level1), 1.0);
  EXPECT_DOUBLE_EQ(FloorOverlap(level1, Turned(level1, false)), 1.0);
  EXPECT_DOUBLE_EQ(FloorOverlap(level1, Turned(level1, true)), 1.0);
  Grid moved{};
  for (int i = 0; i + kCols + 1 < kRows * kCols; ++i) moved[i + kCols + 1] = level1[i];
  EXPECT_DOUBLE_EQ(FloorOverlap(level1, moved), 1.0);
  // Level 1 has 12 open squares; three fewer leave 9 of 12 shared.
  Grid smaller = level1;
  const auto at = [](int row, int col) { return (row - 1) * kCols + (col - 1); };
  for (const auto& [row, col] : {std::pair{10, 9}, std::pair{9, 9}, std::pair{8, 6}}) {
    smaller[at(row, col)] = kWall;
  }
  EXPECT_DOUBLE_EQ(FloorOverlap(level1, smaller), 0.75);
  smaller[at(5, 8)] = kWall;
  EXPECT_LT(FloorOverlap(level1, smaller), 0.75);
}

// Every room style comes out over a few seeds, each gives sound levels, and
// no room has a pillar standing alone in open floor.
TEST(Generator, EveryRoomStyleAndNoLonePillars) {
  std::set<RoomStyle> styles;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    LevelRequest request;
    request.boxes = 3;
    request.minRows = request.minCols = 7;
    request.maxRows = request.maxCols = 10;
    request.candidates = 8;
    Random random(seed);
    for (const GeneratedLevel& level : GenerateCandidates(request, random)) {
      styles.insert(level.style);
      EXPECT_TRUE(CheckLevel(level.grid).empty()) << FormatGrid(level.grid);
      EXPECT_EQ(ReplayThroughEngine(level.grid, level.pushOptimal.solution), "");
      for (int row = 1; row < kRows - 1; ++row) {
        for (int col = 1; col < kCols - 1; ++col) {
          if (level.grid[row * kCols + col] != kWall) continue;
          bool alone = true;
          for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
              const CellCode c = level.grid[(row + dr) * kCols + col + dc];
              if ((dr || dc) && (c == kWall || c == kOutside)) alone = false;
            }
          }
          EXPECT_FALSE(alone) << "pillar at row " << row + 1 << " column " << col + 1 << "\n"
                              << FormatGrid(level.grid);
        }
      }
    }
  }
  for (RoomStyle style : {RoomStyle::Templates, RoomStyle::Carved, RoomStyle::Rectangles,
                          RoomStyle::GoalRoom, RoomStyle::TwoRooms, RoomStyle::Ring}) {
    EXPECT_TRUE(styles.count(style)) << "no room of style " << static_cast<int>(style);
  }
}

}  // namespace
}  // namespace cratory::levelgen
