// The built-in level set as shipped: every record keeps the level rules and
// every stored solution solves its level when played through the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/texts.h"
#include "tests/engine/fake_host.h"
#include "tools/levelgen/generator.h"
#include "tools/levelgen/level_check.h"
#include "tools/levelgen/set_files.h"
#include "tools/levelgen/set_judge.h"
#include "tools/levelgen/verify.h"

namespace cratory {
namespace {

Grid BuiltinGrid(int n) {
  const auto record = BuiltinLevels().Level(n);
  if (!record) throw std::runtime_error("level " + std::to_string(n) + " is not built in");
  const auto grid = DecodeRecord(*record);
  if (!grid) throw std::runtime_error("level " + std::to_string(n) + " has a bad record");
  return *grid;
}

std::map<int, levelgen::StoredSolution> StoredSolutions() {
  std::string error;
  const auto solutions = levelgen::ReadSolutionsFile(CRATORY_SOLUTIONS, &error);
  if (!solutions) throw std::runtime_error(error);
  return *solutions;
}

TEST(BuiltinLevels, EveryRecordKeepsTheRules) {
  for (int n = 1; n <= kLevelCount; ++n) {
    const Grid grid = BuiltinGrid(n);
    for (const LevelProblem& p : CheckLevel(grid)) {
      ADD_FAILURE() << "level " << n << " breaks rule " << p.rule << ": " << p.what;
    }
  }
}

TEST(BuiltinLevels, EveryStoredSolutionSolvesItsLevel) {
  const std::map<int, levelgen::StoredSolution> solutions = StoredSolutions();
  ASSERT_EQ(solutions.size(), static_cast<std::size_t>(kLevelCount));
  for (int n = 1; n <= kLevelCount; ++n) {
    ASSERT_TRUE(solutions.count(n)) << "no solution for level " << n;
    const std::string& keys = solutions.at(n).keys;
    testing::RecordingHost host;
    Game game(host, host);
    game.LoadLevel(n);
    ASSERT_GT(game.State().BoxesLeft, 0) << n;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const char c = keys[i];
      const std::optional<Direction> d = DirectionForLetter(c);
      ASSERT_TRUE(d) << "level " << n << " letter " << i << " " << c;
      const MoveOutcome wanted =
          std::isupper(static_cast<unsigned char>(c)) ? MoveOutcome::Pushed : MoveOutcome::Walked;
      ASSERT_EQ(game.TryMove(*d), wanted) << "level " << n << " letter " << i;
      if (i + 1 < keys.size()) {
        ASSERT_GT(game.State().BoxesLeft, 0) << "level " << n << " solved early, letter " << i;
      }
    }
    EXPECT_EQ(game.State().BoxesLeft, 0) << "level " << n;
  }
}

// The same solutions typed as keys: the level completes on the last key and
// the game moves on to the next one.
TEST(BuiltinLevels, SolutionsPlayedAsKeysCompleteTheLevel) {
  const std::map<int, levelgen::StoredSolution> solutions = StoredSolutions();
  for (const auto& [n, stored] : solutions) {
    const std::string& keys = stored.keys;
    testing::RecordingHost host;
    Game game(host, host);
    game.LoadLevel(n);
    const std::map<char, Direction> keyOf = {{'l', kLeft}, {'u', kUp}, {'r', kRight}, {'d', kDown}};
    for (char c : keys) {
      game.KeyDown(keyOf.at(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))));
    }
    EXPECT_EQ(host.messages.size(), 1u) << "level " << n;
    EXPECT_EQ(game.State().LevelNo, std::min(n + 1, kLevelCount)) << "level " << n;
  }
}

TEST(BuiltinLevels, NoLevelRepeatsAnother) {
  std::set<std::string> shapes;
  for (int n = 1; n <= kLevelCount; ++n) {
    EXPECT_TRUE(shapes.insert(levelgen::ShapeKey(BuiltinGrid(n))).second)
        << "level " << n << " repeats an earlier one, turned or mirrored";
  }
}

// The set is held to the rules the report and make-levels.sh judge it by,
// and by no others: a rule switched on there is switched on here.
TEST(BuiltinLevels, SetMeetsEveryRuleInForce) {
  const std::map<int, levelgen::StoredSolution> solutions = StoredSolutions();
  std::vector<levelgen::LevelMeasures> levels;
  for (int n = 1; n <= kLevelCount; ++n) {
    std::string error;
    const auto stored = solutions.find(n);
    levels.push_back(levelgen::MeasureLevel(
        BuiltinGrid(n), stored == solutions.end() ? nullptr : &stored->second, &error));
    ASSERT_TRUE(levels.back().boxes > 0 && levels.back().pushes > 0) << "level " << n << error;
  }
  for (const levelgen::Verdict& v : levelgen::JudgeSet(levels)) {
    EXPECT_TRUE(v.ok || v.rule.enforce != levelgen::Enforce::Hard) << v.text;
  }
}

// A sound level broken one way at a time; each break is named by its rule.
TEST(LevelCheck, NamesTheBrokenRule) {
  const Grid level1 = BuiltinGrid(1);
  ASSERT_TRUE(CheckLevel(level1).empty());
  auto at = [](int row, int col) { return (row - 1) * kCols + (col - 1); };
  struct Case {
    const char* name;
    std::function<void(Grid&)> breakIt;
    int rule;
  };
  const Case cases[] = {
      {"unknown code", [&](Grid& g) { g[at(1, 1)] = 5; }, 1},
      {"keeper facing up", [&](Grid& g) { g[at(8, 9)] = 51; }, 2},
      {"keeper on target", [&](Grid& g) { g[at(8, 9)] = kFloor, g[at(5, 8)] = 67; }, 2},
      {"no keeper", [&](Grid& g) { g[at(8, 9)] = kFloor; }, 2},
      {"two keepers", [&](Grid& g) { g[at(7, 9)] = kKeeperStart; }, 2},
      {"box without target", [&](Grid& g) { g[at(7, 9)] = kBoxOnFloor; }, 3},
      {"no loose box",
       [&](Grid& g) {
         for (auto& c : g) c = c == kBoxOnFloor ? kFloor : c == kTarget ? kFloor : c;
       },
       3},
      {"floor on the border", [&](Grid& g) { g[at(1, 8)] = kFloor, g[at(2, 8)] = kWall; }, 4},
      {"cut off floor", [&](Grid& g) { g[at(13, 2)] = kFloor, g[at(12, 2)] = kWall; }, 5},
      {"floor beside outside", [&](Grid& g) { g[at(4, 8)] = kFloor; }, 5},
  };
  for (const Case& c : cases) {
    Grid g = level1;
    c.breakIt(g);
    const auto problems = CheckLevel(g);
    ASSERT_FALSE(problems.empty()) << c.name;
    bool named = false;
    for (const auto& p : problems) named |= p.rule == c.rule;
    EXPECT_TRUE(named) << c.name << ": first problem is rule " << problems[0].rule << " "
                       << problems[0].what;
  }
  Grid crowded{};
  crowded.fill(kWall);
  for (int row = 2; row <= 13; ++row) {
    for (int col = 2; col <= 15; ++col) {
      crowded[at(row, col)] = row <= 4 ? kBoxOnFloor : row <= 7 ? kTarget : kFloor;
    }
  }
  crowded[at(13, 15)] = kKeeperStart;
  const auto problems = CheckLevel(crowded);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rule, 3);
}

}  // namespace
}  // namespace cratory
