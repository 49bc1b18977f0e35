// The measures of a level's idea (box orders, rule players, what a solution
// leaves untouched) on small rooms whose answers can be seen by eye, and the
// judge that holds the set to its rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "tools/levelgen/box_orders.h"
#include "tools/levelgen/rule_players.h"
#include "tools/levelgen/set_files.h"
#include "tools/levelgen/set_judge.h"
#include "tools/levelgen/solution_cover.h"
#include "tools/levelgen/text_level.h"
#include "tools/levelgen/trips.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {
namespace {

Grid Room(const char* text) {
  std::string error;
  const auto grid = ParseLevelText(text, &error);
  if (!grid) throw std::runtime_error(error);
  return *grid;
}

Puzzle Loaded(const Grid& grid) {
  Puzzle puzzle;
  std::string error;
  if (!puzzle.Load(grid, &error)) throw std::runtime_error(error);
  return puzzle;
}

// Two boxes, each straight above its own target: any order works.
const char* const kTwoApart =
    "#######\n"
    "#  @  #\n"
    "# $ $ #\n"
    "# . . #\n"
    "#######\n";

// The box on the right must go up first, to the top target; the other box
// can only come round below once it has gone.
const char* const kOneOrder =
    "_####\n"
    "_# .#\n"
    "_# .#\n"
    "_#$ #\n"
    "##  #\n"
    "#  $#\n"
    "#  @#\n"
    "#####\n";

// The free target lies behind a box already home in a one-square corridor:
// that box must leave its target and come back, which no trip does.
const char* const kTakeOff =
    "####_____\n"
    "#  ##____\n"
    "# $ #____\n"
    "#   #____\n"
    "#   #####\n"
    "#    *.@#\n"
    "#   #* *#\n"
    "##  #####\n"
    "_####____\n";

// A store corridor below a hall: the box that goes down first must go to
// the far end, or the corridor is shut.
const char* const kStore =
    "#######\n"
    "#@    #\n"
    "# $ $ #\n"
    "### ###\n"
    "__#.#__\n"
    "__#.#__\n"
    "__###__\n";

TEST(BoxOrders, ClassOfEachRoom) {
  struct Case {
    const char* name;
    const char* room;
    OrderClass cls;
    std::uint64_t solving, orders;
  };
  const Case cases[] = {
      {"two apart", kTwoApart, OrderClass::Cleanup, 2, 2},
      {"one order", kOneOrder, OrderClass::Forced, 1, 2},
      {"take off", kTakeOff, OrderClass::Idea, 0, 1},
      {"store", kStore, OrderClass::Cleanup, 2, 2},
  };
  for (const Case& c : cases) {
    const OrderCount count = CountBoxOrders(Loaded(Room(c.room)));
    EXPECT_EQ(count.cls, c.cls) << c.name;
    EXPECT_TRUE(count.exact) << c.name;
    EXPECT_EQ(count.solving, c.solving) << c.name;
    EXPECT_EQ(count.orders, c.orders) << c.name;
  }
}

TEST(BoxOrders, RunsOutOfBudgetWithoutGuessing) {
  const OrderCount count = CountBoxOrders(Loaded(Room(kOneOrder)), 0);
  EXPECT_FALSE(count.exact);
  EXPECT_EQ(count.cls, OrderClass::Unknown);
}

// Every order tried on its own, each box by every trip it has: the count
// the memoised search must match.
bool OrderPlays(TripBoard& board, const std::vector<int>& order, std::size_t k) {
  if (k == order.size()) return board.Solved();
  for (const Trip& trip : board.TripsOf(order[k])) {
    const int keeper = board.keeper;
    board.Apply(trip);
    const bool plays = OrderPlays(board, order, k + 1);
    board.Undo(trip, keeper);
    if (plays) return true;
  }
  return false;
}

TEST(BoxOrders, CountMatchesEveryOrderTriedAlone) {
  int compared = 0;
  for (int n = 1; n <= 60; ++n) {
    const auto record = BuiltinLevels().Level(n);
    ASSERT_TRUE(record);
    const Puzzle puzzle = Loaded(*DecodeRecord(*record));
    std::vector<int> loose;
    for (int b : puzzle.Boxes()) {
      if (!puzzle.IsTarget(b)) loose.push_back(b);
    }
    if (loose.size() > 4) continue;
    std::sort(loose.begin(), loose.end());
    std::uint64_t solving = 0;
    do {
      TripBoard board(puzzle);
      solving += OrderPlays(board, loose, 0);
    } while (std::next_permutation(loose.begin(), loose.end()));
    const OrderCount count = CountBoxOrders(puzzle);
    ASSERT_TRUE(count.exact) << "level " << n;
    EXPECT_EQ(count.solving, solving) << "level " << n;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

TEST(RulePlayers, SolveOnlyWhatNeedsNoIdea) {
  struct Case {
    const char* name;
    const char* room;
    bool solved;
  };
  // In the store every player solves it only because its look-ahead refuses
  // the short trip to the corridor's mouth, after which nothing could move.
  const Case cases[] = {
      {"two apart", kTwoApart, true},
      {"one order", kOneOrder, true},
      {"store", kStore, true},
      {"take off", kTakeOff, false},
  };
  for (const Case& c : cases) {
    const Grid grid = Room(c.room);
    for (std::size_t i = 0; i < RulePlayers().size(); ++i) {
      const std::string keys = PlayRule(grid, i);
      EXPECT_EQ(!keys.empty(), c.solved) << c.name << ", " << RulePlayers()[i].name;
      if (!keys.empty()) {
        EXPECT_EQ(ReplayThroughEngine(grid, keys), "") << c.name;
      }
    }
  }
}

TEST(RulePlayers, EachFollowsItsOwnRule) {
  // Two boxes whose trips differ: the left one is near the keeper with a
  // short trip, the right one far with a long one.
  const Grid grid = Room(
      "#########\n"
      "#@$.    #\n"
      "#     $ #\n"
      "#  .    #\n"
      "#########\n");
  // The first push tells which box a player took first.
  auto firstPush = [&](std::size_t player) {
    const std::string keys = PlayRule(grid, player);
    return keys.empty() ? ' ' : *std::find_if(keys.begin(), keys.end(), ::isupper);
  };
  auto index = [](std::string_view name) {
    for (std::size_t i = 0; i < RulePlayers().size(); ++i) {
      if (RulePlayers()[i].name == name) return i;
    }
    throw std::runtime_error("no player " + std::string(name));
  };
  EXPECT_EQ(firstPush(index("shortest")), 'R');
  EXPECT_EQ(firstPush(index("nearest")), 'R');
  EXPECT_NE(firstPush(index("farthest")), 'R');
  EXPECT_NE(firstPush(index("hardest")), 'R');
}

TEST(SolutionCover, CountsUntouchedFloorAndIdleHomeBoxes) {
  const Grid grid = Room(
      "#######\n"
      "#  @ *#\n"
      "# $ $ #\n"
      "# . . #\n"
      "#######\n");
  std::string error;
  ASSERT_EQ(ReplayThroughEngine(grid, "rDullD"), "");
  const auto cover = CoverOf(grid, "rDullD", &error);
  ASSERT_TRUE(cover) << error;
  EXPECT_EQ(cover->floor, 15);
  // Touched: the keeper's (1,2) (1,3) (1,4) (2,2) (2,4), the boxes' (2,2)
  // (2,4) (3,2) (3,4) and the home box's (1,5).
  EXPECT_EQ(cover->untouched, 7);
  EXPECT_EQ(cover->idleHomeBoxes, 1);
  // A room whose only target left lies behind a box already home: the
  // solution pushes that box, the other two home boxes need not move.
  const Grid takeOff = Room(kTakeOff);
  SolveOptions options;
  options.goal = Goal::Pushes;
  const SolveResult solved = Solve(Loaded(takeOff), options);
  ASSERT_EQ(solved.status, SolveStatus::Solved);
  const auto moved = CoverOf(takeOff, solved.solution, &error);
  ASSERT_TRUE(moved) << error;
  EXPECT_EQ(moved->idleHomeBoxes, 2);
  EXPECT_FALSE(CoverOf(grid, "rDullDD", &error));
  EXPECT_FALSE(CoverOf(grid, "R", &error));
}

// A set of twelve levels measured by hand, to judge rule by rule.
std::vector<LevelMeasures> TwelveLevels() {
  std::vector<LevelMeasures> levels(12);
  for (int i = 0; i < 12; ++i) {
    LevelMeasures& m = levels[i];
    m.grid = Room(kTwoApart);
    m.grid[i] = kWall;  // no two floors alike: each its own shape
    m.boxes = 2 + i;
    m.pushes = 3 * m.boxes;
    m.bound = m.pushes;
    m.players.assign(RulePlayers().size(), false);
    m.orders.cls = OrderClass::Idea;
    m.proof = Proof::Moves;
  }
  return levels;
}

TEST(SetJudge, JudgesEachRuleAndFailsOnlyOnHardOnes) {
  const SetRule players{RuleKind::RulePlayersFail, Enforce::Hard, 11, 0, 0, ""};
  const SetRule fall{RuleKind::BoxesNeverFall, Enforce::Hard, 2, 0, 0, ""};
  const SetRule ideas{RuleKind::AllIdeas, Enforce::Hard, 0, 2, 0, ""};
  const SetRule idle{RuleKind::IdleHomeBoxes, Enforce::Hard, 1, 2, 0, ""};
  struct Case {
    const char* name;
    SetRule rule;
    void (*change)(std::vector<LevelMeasures>&);
    std::string missedText;  // empty: the rule holds
  };
  const Case cases[] = {
      {"players before 11", players, [](auto& l) { l[9].players[0] = true; }, ""},
      {"players at 11", players, [](auto& l) { l[10].players[2] = true; }, "solved: 11"},
      {"level 2 below level 1", fall, [](auto& l) { l[1].boxes = 1; }, ""},
      {"level 3 below level 2", fall, [](auto& l) { l[2].boxes = 2; }, "fewer at 3"},
      {"forced before the last two", ideas, [](auto& l) { l[9].orders.cls = OrderClass::Forced; },
       ""},
      {"forced in the last two", ideas, [](auto& l) { l[10].orders.cls = OrderClass::Forced; },
       "not 11"},
      {"two idle", idle,
       [](auto& l) {
         l[4].cover = SolutionCover{10, 0, 2};
       },
       ""},
      {"three idle", idle,
       [](auto& l) {
         l[4].cover = SolutionCover{10, 0, 3};
       },
       "more at 5"},
  };
  for (const Case& c : cases) {
    std::vector<LevelMeasures> levels = TwelveLevels();
    c.change(levels);
    for (Enforce enforce : {Enforce::Hard, Enforce::Warn}) {
      SetRule rule = c.rule;
      rule.enforce = enforce;
      const std::vector<Verdict> verdicts = JudgeSet(levels, {rule});
      ASSERT_EQ(verdicts.size(), 1u);
      EXPECT_EQ(verdicts[0].ok, c.missedText.empty()) << c.name << ": " << verdicts[0].text;
      if (!c.missedText.empty()) {
        EXPECT_NE(verdicts[0].text.find(c.missedText), std::string::npos) << verdicts[0].text;
      }
      EXPECT_EQ(Passes(verdicts), c.missedText.empty() || enforce == Enforce::Warn) << c.name;
    }
    SetRule off = c.rule;
    off.enforce = Enforce::Off;
    EXPECT_TRUE(JudgeSet(levels, {off}).empty());
  }
}

TEST(SetJudge, MostlyIdeasWantsMoreThanHalfAndNoCleanup) {
  const SetRule rule{RuleKind::MostlyIdeas, Enforce::Hard, 7, 0, 0, ""};
  std::vector<LevelMeasures> levels = TwelveLevels();  // 6 levels from 7
  for (int i = 6; i < 9; ++i) levels[i].orders.cls = OrderClass::Forced;
  EXPECT_FALSE(JudgeSet(levels, {rule})[0].ok) << "three of six is not most";
  levels[6].orders.cls = OrderClass::Idea;
  EXPECT_TRUE(JudgeSet(levels, {rule})[0].ok);
  levels[7].orders.cls = OrderClass::Cleanup;
  EXPECT_FALSE(JudgeSet(levels, {rule})[0].ok) << "a clean-up among them";
}

TEST(SetJudge, CandidateMeetsTheHardRulesOfItsSlot) {
  const Grid room = Room(kTwoApart);
  Grid other = room;
  other[0] = kWall;
  const std::vector<SetRule> rules = {
      {RuleKind::GreedyFails, Enforce::Hard, 11, 0, 0, ""},
      {RuleKind::RulePlayersFail, Enforce::Hard, 21, 0, 0, ""},
      {RuleKind::NotSimilar, Enforce::Hard, 1, 0, 0.70, ""},
  };
  EXPECT_EQ(CandidateProblem(5, 30, room, true, {}, rules), "");
  EXPECT_EQ(CandidateProblem(11, 30, room, true, {}, rules), "solved by the greedy player");
  EXPECT_EQ(CandidateProblem(11, 30, room, false, {}, rules), "");
  EXPECT_EQ(CandidateProblem(21, 30, room, false, {}, rules), "solved by a rule player");
  EXPECT_EQ(CandidateProblem(5, 30, room, false, {other}, rules), "like another level");
}

// A level's block and solution line replaced in the texts of a set's files,
// written and read back: only that level changes.
TEST(SetFiles, ReplaceWriteAndReadBack) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "cratory_set_files";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Grid one = Room(kTwoApart);
  const Grid two = Room(kOneOrder);
  const std::string levels =
      "; two levels\n\nBOX1\n" + FormatGrid(one) + "\nBOX2\n" + FormatGrid(one);
  const std::string solutions = SolutionsFileText(
      {SolutionEntry("lDurrD", Proof::Moves), SolutionEntry("lDurrD", Proof::None)});
  const auto newLevels = ReplaceLevelBlock(levels, 2, two);
  ASSERT_TRUE(newLevels);
  const auto newSolutions = ReplaceSolutionLine(solutions, 2, SolutionEntry("uU", Proof::Pushes));
  ASSERT_TRUE(newSolutions);
  EXPECT_FALSE(ReplaceLevelBlock(levels, 3, two));
  EXPECT_FALSE(ReplaceSolutionLine(solutions, 3, "u"));
  std::string error;
  ASSERT_TRUE(WriteTextFile((dir / "levels.txt").string(), *newLevels, &error)) << error;
  ASSERT_TRUE(WriteTextFile((dir / "solutions.txt").string(), *newSolutions, &error)) << error;
  const auto set =
      ReadSetFiles((dir / "levels.txt").string(), (dir / "solutions.txt").string(), &error);
  ASSERT_TRUE(set) << error;
  ASSERT_EQ(set->levels.size(), 2u);
  EXPECT_EQ(set->levels[0].grid, one);
  EXPECT_EQ(set->levels[1].grid, two);
  EXPECT_EQ(set->solutions.at(1).keys, "lDurrD");
  EXPECT_EQ(set->solutions.at(1).proof, Proof::Moves);
  EXPECT_EQ(set->solutions.at(2).keys, "uU");
  EXPECT_EQ(set->solutions.at(2).proof, Proof::Pushes);
  EXPECT_EQ(SolutionEntryOf(set->solutionsText, 2), "uU\tpushes");
  // A write that cannot land (a folder stands at the path) says so, leaves
  // what stood there, and leaves nothing beside it.
  fs::create_directories(dir / "taken");
  EXPECT_FALSE(WriteTextFile((dir / "taken").string(), "text", &error));
  EXPECT_NE(error.find("taken: cannot write"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_FALSE(fs::exists(dir / "taken.new"));
  // A file that cannot be read is named in the message.
  EXPECT_FALSE(ReadSetFiles((dir / "none.txt").string(), (dir / "solutions.txt").string(), &error));
  EXPECT_NE(error.find("none.txt: "), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cratory::levelgen
