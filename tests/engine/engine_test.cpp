/*
 * Tests the game engine through its effects: a RecordingHost stands for both hosts a Game takes
 * and logs every cue, text, draw, store call and undo-button change as a string, so tests can
 * check what happened and in what order. A FakeStore serves level records by name, either made
 * from text rows or copied from the built-in set, in place of the built-in levels. The tests cover
 * cell codes and texts, loading, moves, undo, completing a level with its best-count record, and
 * the restart, level-choice and start commands. Board rows and columns start at 1 in every call,
 * while a Grid is indexed from 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/level_notation.h"
#include "engine/texts.h"
#include "tests/engine/fake_host.h"

namespace cratory {
namespace {

using testing::FakeStore;
using testing::RecordingHost;
using Log = std::vector<std::string>;

// Turns 14 text rows of 16 characters into the bytes of a level record, ready to put in a
// FakeStore under a level's name.
std::vector<std::uint8_t> RecordFrom(const std::string& rows) {
  std::string error;
  const auto grid = ParseGrid(rows, &error);
  EXPECT_TRUE(grid) << error;
  const auto bytes = EncodeRecord(*grid);
  return {bytes.begin(), bytes.end()};
}

// Level 1 as built in, loaded, with the sound on.
struct Level1 : ::testing::Test {
  // The sound is turned on so that cues appear in the log. The log is then cleared so that each
  // test sees only the effects of its own calls, not those of the load.
  void SetUp() override {
    game.SetSoundOn(true);
    game.LoadLevel(1);
    host.log.clear();
  }
  RecordingHost host;
  // With no store given, the game plays the built-in levels.
  Game game{host, host};
  // Declared after game, so the reference is bound once game has been built.
  GameState& s = game.State();
};

TEST(CellCodes, KeeperCodeAndClearKeeper) {
  // Keeper codes go in steps of two: up 51, left 53, right 55 and down 57, with ten more for a
  // keeper standing on a target.
  EXPECT_EQ(KeeperCode(kUp, false), 51);
  EXPECT_EQ(KeeperCode(kLeft, false), 53);
  EXPECT_EQ(KeeperCode(kRight, false), 55);
  EXPECT_EQ(KeeperCode(kDown, false), 57);
  EXPECT_EQ(KeeperCode(kUp, true), 61);
  EXPECT_EQ(KeeperCode(kLeft, true), 63);
  EXPECT_EQ(KeeperCode(kRight, true), 65);
  EXPECT_EQ(KeeperCode(kDown, true), 67);

  // Each pair is a code before ClearKeeper and the code after it. Codes 51 to 58 become 2 and
  // codes 61 to 68 become 4. Any other code stays as it is, including the neighbours 50, 59, 60
  // and 69 just outside those ranges.
  const std::vector<std::pair<CellCode, CellCode>> cases = {
      {51, 2}, {58, 2}, {61, 4}, {68, 4}, {3, 3}, {7, 7}, {50, 50}, {59, 59}, {60, 60}, {69, 69}};
  for (const auto& [before, after] : cases) {
    Board b;
    b.Set(5, 5, before);
    ClearKeeper(b, 5, 5);
    EXPECT_EQ(b.At(5, 5), after) << before;
  }
  Board b;
  ClearKeeper(b, 0, 0);  // beyond the edge: nothing to clear, nothing touched
  EXPECT_EQ(b.At(0, 0), kWall);
}

TEST(Texts, StatusAndResultTexts) {
  EXPECT_EQ(LevelText(7), "当前是第7关");
  EXPECT_EQ(LevelText(100), "当前是第100关");
  EXPECT_EQ(MoveText(0), "你的移动步数为0");
  EXPECT_EQ(MoveText(12), "你的移动步数为12");
  // The best count comes first and the player's count second, and a carriage return splits the two
  // lines. A negative best count is printed as it is.
  EXPECT_EQ(ResultMessage(0, 33, Outcome::Record), "最好步数:0  您的步数:33\r恭喜!你创造了记录!");
  EXPECT_EQ(ResultMessage(33, 33, Outcome::Equal), "最好步数:33  您的步数:33\r好!你追平了记录!");
  EXPECT_EQ(ResultMessage(-4, 35, Outcome::ShortOfRecord),
            "最好步数:-4  您的步数:35\r完成!你还要多锻炼锻炼!");
}

// Every code a board can hold, named as a screen reader says it; a keeper in
// any facing and frame is the keeper, and squares that show nothing are
// nameless.
TEST(Texts, CellNames) {
  // Both keeper groups also hold 58 and 68, the keeper's second frame. The last group holds codes
  // that have no name, among them -1 and codes lying between the named ones.
  const std::pair<std::vector<CellCode>, const char*> cases[] = {
      {{kWall}, "墙"},
      {{kFloor}, "地板"},
      {{kTarget}, "目标"},
      {{kBoxOnFloor}, "箱子"},
      {{kBoxOnTarget}, "目标上的箱子"},
      {{51, 53, 55, 57, 58}, "搬运工"},
      {{61, 63, 65, 67, 68}, "目标上的搬运工"},
      {{kOutside, 5, 6, 50, 59, 60, 69, -1}, ""}};
  for (const auto& [codes, name] : cases) {
    for (CellCode code : codes) EXPECT_EQ(CellName(code), name) << "code " << code;
  }
}

TEST(Texts, MoveReports) {
  // Walks name their direction. A push or a refusal has one text whatever the key, kOtherKey
  // included.
  EXPECT_EQ(MoveReport(kLeft, MoveOutcome::Walked, 3), "向左走，还有3个箱子不在目标上");
  EXPECT_EQ(MoveReport(kRight, MoveOutcome::Walked, 3), "向右走，还有3个箱子不在目标上");
  EXPECT_EQ(MoveReport(kUp, MoveOutcome::Walked, 1), "向上走，还有1个箱子不在目标上");
  EXPECT_EQ(MoveReport(kDown, MoveOutcome::Walked, 12), "向下走，还有12个箱子不在目标上");
  EXPECT_EQ(MoveReport(kDown, MoveOutcome::Pushed, 0), "推箱子，还有0个箱子不在目标上");
  EXPECT_EQ(MoveReport(kUp, MoveOutcome::Blocked, 2), "走不动，还有2个箱子不在目标上");
  EXPECT_EQ(MoveReport(kOtherKey, MoveOutcome::Blocked, 4), "走不动，还有4个箱子不在目标上");
}

// ---- Loading ----

TEST(LoadLevel, Level1PlacesKeeperCountsBoxesAndShowsTexts) {
  RecordingHost host;
  Game game(host, host);
  // A stale move count of 9 shows that loading resets it to 0.
  game.State().MoveCount = 9;
  game.LoadLevel(1);
  const GameState& s = game.State();
  EXPECT_EQ(s.PlayerRow, 8);
  EXPECT_EQ(s.PlayerCol, 9);
  EXPECT_EQ(s.BoxesLeft, 4);
  EXPECT_EQ(s.MoveCount, 0);
  EXPECT_EQ(s.board.At(8, 9), 57);
  // Loading shows the level text first and then the move text. With the sound off here, no cue is
  // logged.
  EXPECT_EQ(host.log, (Log{"level 当前是第1关", "moves 你的移动步数为0"}));
}

TEST(LoadLevel, ClampsTheNumberIntoRange) {
  FakeStore store;
  // A small level with one box. It is stored under the two names the clamped numbers fall on, so
  // every case loads something.
  const auto lo = RecordFrom(
      "________________\n________________\n________________\n___####_________\n"
      "___#@$.#________\n___#####________\n________________\n________________\n"
      "________________\n________________\n________________\n________________\n"
      "________________\n________________");
  store.records["BOX1"] = lo;
  store.records["BOX100"] = lo;
  // Each pair is the number asked for and the level that loads. The extremes of int32 show the
  // clamp to 1 to 100 cannot overflow.
  const std::vector<std::pair<int, int>> cases = {{0, 1},         {-5, 1},         {1, 1},
                                                  {100, 100},     {101, 100},      {250, 100},
                                                  {INT32_MIN, 1}, {INT32_MAX, 100}};
  for (const auto& [asked, loaded] : cases) {
    RecordingHost host;
    Game game(host, host, store);
    game.LoadLevel(asked);
    EXPECT_EQ(game.State().LevelNo, loaded) << asked;
    EXPECT_EQ(host.levelText, LevelText(loaded));
  }
}

TEST(LoadLevel, BoxesOnTargetsDoNotCountAndTheLastKeeperWins) {
  FakeStore store;
  // The record is stored under a lowercase name and is still found for level 1. The starred
  // squares are boxes on targets and do not count, so only the one '$' box is left. Of the two
  // keepers, the one at row 8, column 5 comes later in reading order and becomes the start.
  store.records["box1"] = RecordFrom(
      "________________\n________________\n________________\n__############__\n"
      "__#**********#__\n__#**********#__\n__#-$.-@-----#__\n__#-@--------#__\n"
      "__############__\n________________\n________________\n________________\n"
      "________________\n________________");
  RecordingHost host;
  Game game(host, host, store);
  game.LoadLevel(1);
  EXPECT_EQ(game.State().BoxesLeft, 1);
  EXPECT_EQ(game.State().PlayerRow, 8);
  EXPECT_EQ(game.State().PlayerCol, 5);
}

// Levels start with the keeper facing down, in either frame (57, 58 in a
// record); any other keeper code there is drawn but is not where the keeper
// stands. The codes are written out: they are the record format.
TEST(LoadLevel, OnlyAKeeperFacingDownIsTakenAsTheStart) {
  std::string error;
  // A room with no keeper. Each case then writes one keeper code into it.
  const std::optional<Grid> room = ParseGrid(
      "________________\n________________\n________________\n__######________\n"
      "__#-$.-#________\n__#----#________\n__######________\n________________\n"
      "________________\n________________\n________________\n________________\n"
      "________________\n________________",
      &error);
  ASSERT_TRUE(room) << error;
  const struct {
    CellCode code;
    bool isStart;
  } cases[] = {{57, true}, {58, true}, {51, false}, {56, false}, {67, false}, {68, false}};
  for (const auto& c : cases) {
    Grid grid = *room;
    // kCols cells per row: Grid index 5 * kCols + 4 is board row 6, column 5, because the board
    // counts from 1.
    grid[5 * kCols + 4] = c.code;  // row 6, column 5
    const auto bytes = EncodeRecord(grid);
    FakeStore store;
    store.records["BOX1"] = {bytes.begin(), bytes.end()};
    RecordingHost host;
    Game game(host, host, store);
    game.LoadLevel(1);
    EXPECT_EQ(game.State().board.At(6, 5), c.code) << c.code;
    // A keeper code that is not a start leaves the position at 0, 0.
    EXPECT_EQ(game.State().PlayerRow, c.isStart ? 6 : 0) << c.code;
    EXPECT_EQ(game.State().PlayerCol, c.isStart ? 5 : 0) << c.code;
  }
}

TEST(LoadLevel, OverwritesEveryCell) {
  RecordingHost host;
  Game game(host, host);
  // Every cell is filled with 99 beforehand, so a cell the load missed would still count as 99.
  game.State().board.Fill(99);
  game.LoadLevel(1);
  EXPECT_EQ(game.State().board.Count(99), 0);
  // 224 is the 16 by 14 board.
  EXPECT_EQ(game.State().board.Count(kOutside), 224 - 40);  // level 1 has 40 inner cells
}

TEST(LoadLevel, MissingOrMalformedRecordFailsAndLeavesBoardAndTexts) {
  FakeStore store;
  // One byte short of a full 896-byte record.
  store.records["BOX3"] = std::vector<std::uint8_t>(895, 0);
  struct Case {
    int level;
    std::string error;
  };
  // Level 7 has no record in the store. Error texts name the record in lowercase.
  for (const Case& c : {Case{7, "Resource box7 not found"},
                        Case{3, "Level record box3 is 895 bytes long instead of 896"}}) {
    RecordingHost host;
    Game game(host, host, store);
    GameState& s = game.State();
    s.board.Fill(kFloor);
    s.MoveCount = 5;
    s.BoxesLeft = 2;
    try {
      game.LoadLevel(c.level);
      FAIL() << "no error for level " << c.level;
    } catch (const LevelError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    // The move and box counts are zeroed even though the load fails, but the board keeps its floor
    // and nothing reaches the host.
    EXPECT_EQ(s.MoveCount, 0);
    EXPECT_EQ(s.BoxesLeft, 0);
    EXPECT_EQ(s.board.Count(kFloor), 224);
    EXPECT_TRUE(host.log.empty());
  }
}

// ---- Moves ----

struct MoveCase {
  // t is the cell the keeper steps into and beyond is the cell past it, both before the move and
  // after it. boxesDelta is the change in boxes not on targets, and cue is the sound expected
  // first.
  CellCode t, beyond;
  MoveOutcome outcome;
  CellCode tAfter, beyondAfter;
  int boxesDelta;
  const char* cue;
};

TEST(TryMove, OutcomeTable) {
  // The keeper moves right from (7, 7). Stepping onto floor gives 55 and stepping onto a target
  // gives 65. Pushing a box onto a target lowers the count by one, and pushing one off a target
  // raises it by one.
  const std::vector<MoveCase> cases = {
      {kFloor, kWall, MoveOutcome::Walked, 55, kWall, 0, "move"},
      {kTarget, kWall, MoveOutcome::Walked, 65, kWall, 0, "move"},
      {kBoxOnFloor, kFloor, MoveOutcome::Pushed, 55, kBoxOnFloor, 0, "pushbox"},
      {kBoxOnFloor, kTarget, MoveOutcome::Pushed, 55, kBoxOnTarget, -1, "pushbox"},
      {kBoxOnTarget, kFloor, MoveOutcome::Pushed, 65, kBoxOnFloor, +1, "pushbox"},
      {kBoxOnTarget, kTarget, MoveOutcome::Pushed, 65, kBoxOnTarget, 0, "pushbox"},
  };
  // A box cannot be pushed into walls, other boxes, keepers, codes that show nothing, or beyond
  // the range.
  std::vector<MoveCase> blocked;
  for (CellCode box : {kBoxOnFloor, kBoxOnTarget}) {
    for (CellCode b : {0, 1, 3, 7, 51, 57, 67, 5, 50, -1}) {
      blocked.push_back({box, b, MoveOutcome::Blocked, box, b, 0, "nomove"});
    }
  }
  // The keeper cannot step into a wall, a keeper or an unknown code, even with floor beyond it.
  for (CellCode t : {0, 1, 51, 58, 61, 68, 5, 6, 50, 59, 60, 69, -1}) {
    blocked.push_back({t, kFloor, MoveOutcome::Blocked, t, kFloor, 0, "nomove"});
  }
  auto all = cases;
  all.insert(all.end(), blocked.begin(), blocked.end());

  for (const MoveCase& c : all) {
    SCOPED_TRACE(::testing::Message() << "T=" << c.t << " B=" << c.beyond);
    // Each case runs twice, once with the keeper on floor and once on a target, because leaving a
    // target must restore it.
    for (bool keeperOnTarget : {false, true}) {
      RecordingHost host;
      Game game(host, host);
      GameState& s = game.State();
      s.SoundOn = true;
      s.board.Fill(kFloor);
      s.board.Set(13, 13, kBoxOnFloor);  // a loose box elsewhere keeps the level unsolved
      s.PlayerRow = 7;
      s.PlayerCol = 7;
      s.board.Set(7, 7, keeperOnTarget ? 63 : 53);
      s.board.Set(7, 8, c.t);
      s.board.Set(7, 9, c.beyond);
      // The count includes the box at (13, 13) and any box on floor placed at t or beyond.
      s.BoxesLeft = s.board.Count(kBoxOnFloor);
      s.MoveCount = 3;
      // An undo record is set beforehand so a refused move can be seen to leave it alone.
      s.PrevRow = 6;
      s.PrevCol = 7;
      // A copy of the whole state, taken before the key, for comparing against afterwards.
      const GameState before = s;

      game.KeyDown(kRight);
      EXPECT_EQ(host.log.front(), std::string("cue ") + c.cue);
      if (c.outcome == MoveOutcome::Blocked) {
        EXPECT_EQ(host.log,
                  (Log{"cue nomove", "tell 走不动，还有" + std::to_string(before.BoxesLeft) +
                                         "个箱子不在目标上"}));
        // A refused move changes nothing: not the board, the count, the undo record or the
        // position.
        EXPECT_EQ(s.board, before.board);
        EXPECT_EQ(s.MoveCount, 3);
        EXPECT_EQ(s.PrevRow, 6);
        EXPECT_EQ(s.PlayerCol, 7);
        continue;
      }
      EXPECT_EQ(s.board.At(7, 8), c.tAfter);
      EXPECT_EQ(s.board.At(7, 9), c.beyondAfter);
      EXPECT_EQ(s.board.At(7, 7), keeperOnTarget ? kTarget : kFloor);
      EXPECT_EQ(s.BoxesLeft, before.BoxesLeft + c.boxesDelta);
      EXPECT_EQ(s.LastMovePushed, c.outcome == MoveOutcome::Pushed);
      // After a move, the undo record holds the cell the keeper left.
      EXPECT_EQ(s.PrevRow, 7);
      EXPECT_EQ(s.PrevCol, 7);
      EXPECT_EQ(s.PlayerCol, 8);
      EXPECT_EQ(s.MoveCount, 4);
    }
  }
}

TEST(TryMove, CellsBeyondTheEdgeAreWalls) {
  RecordingHost host;
  Game game(host, host);
  GameState& s = game.State();
  s.board.Fill(kFloor);
  // The keeper at (1, 1) with a box beside it. Up leads to row 0 and left leads to column 0, both
  // beyond the edge, so both read as walls.
  s.board.Set(1, 2, kBoxOnFloor);
  s.board.Set(1, 1, 57);
  s.PlayerRow = 1;
  s.PlayerCol = 1;
  EXPECT_EQ(game.TryMove(kUp), MoveOutcome::Blocked);
  EXPECT_EQ(game.TryMove(kLeft), MoveOutcome::Blocked);
  s.board.Set(1, 15, 57);
  s.board.Set(1, 16, kBoxOnFloor);
  s.PlayerCol = 15;
  // The box at column 16 would go to column 17, past the 16 columns.
  EXPECT_EQ(game.TryMove(kRight), MoveOutcome::Blocked);  // the box would leave the board
}

// A level with a broken border, the keeper on row 1 (and a loose box, so the
// level goes on): the move down leaves an undo record of row 1, a record all
// the same.
TEST(Undo, AMoveFromTheTopRowCanBeTakenBack) {
  FakeStore store;
  // The keeper starts on the top row at column 5, with floor below it and a wall below that. The
  // box at row 6 is loose.
  store.records["BOX1"] = RecordFrom(
      "____@___________\n____-___________\n____#___________\n________________\n"
      "________________\n_________$______\n________________\n________________\n"
      "________________\n________________\n________________\n________________\n"
      "________________\n________________");
  RecordingHost host;
  Game game(host, host, store);
  game.LoadLevel(1);
  game.KeyDown(kDown);
  // Row 1 is a real record. Other tests expect PrevRow 0 when there is no record, so 0 marks its
  // absence.
  EXPECT_EQ(game.State().PrevRow, 1);
  EXPECT_TRUE(host.undoEnabled);
  game.Undo();
  EXPECT_EQ(game.State().PlayerRow, 1);
  // Undo puts back the start code, the keeper facing down.
  EXPECT_EQ(game.State().board.At(1, 5), kKeeperStart);
  EXPECT_FALSE(host.undoEnabled);
}

TEST_F(Level1, FourDirectionsFromTheStart) {
  // Up: a walk.
  game.KeyDown(kUp);
  // The keeper now faces up (51). The square left behind is floor again.
  EXPECT_EQ(s.board.At(7, 9), 51);
  EXPECT_EQ(s.board.At(8, 9), kFloor);
  EXPECT_EQ(s.PrevRow, 8);
  EXPECT_EQ(s.PrevCol, 9);
  EXPECT_EQ(s.PlayerRow, 7);
  EXPECT_EQ(s.MoveCount, 1);
  EXPECT_FALSE(s.LastMovePushed);
  // The cue sounds before the board is drawn again; the listener is told
  // once it has been drawn.
  EXPECT_EQ(host.log, (Log{"cue move", "undo on", "moves 你的移动步数为1", "draw",
                           "tell 向上走，还有4个箱子不在目标上"}));

  // Left, from the start: a push onto floor.
  game.LoadLevel(1);
  // The box at (8, 8) moves to (8, 7), which is floor, so BoxesLeft stays at 4.
  game.KeyDown(kLeft);
  EXPECT_EQ(s.board.At(8, 7), kBoxOnFloor);
  EXPECT_EQ(s.board.At(8, 8), 53);
  EXPECT_EQ(s.board.At(8, 9), kFloor);
  EXPECT_EQ(s.BoxesLeft, 4);
  EXPECT_TRUE(s.LastMovePushed);

  // Down, from the start: a push onto a target.
  game.LoadLevel(1);
  host.log.clear();
  game.KeyDown(kDown);
  // The box moves from (9, 9) onto the target at (10, 9), so BoxesLeft drops to 3.
  EXPECT_EQ(s.board.At(10, 9), kBoxOnTarget);
  EXPECT_EQ(s.board.At(9, 9), 57);
  EXPECT_EQ(s.BoxesLeft, 3);
  EXPECT_EQ(host.log.front(), "cue pushbox");

  // Right, from the start: a wall.
  game.LoadLevel(1);
  host.log.clear();
  // Set off by hand so that a refused move can be seen not to turn the undo button on.
  host.undoEnabled = false;
  game.KeyDown(kRight);
  EXPECT_EQ(host.log, (Log{"cue nomove", "tell 走不动，还有4个箱子不在目标上"}));
  EXPECT_EQ(s.MoveCount, 0);
  EXPECT_FALSE(host.undoEnabled);
}

TEST_F(Level1, OtherKeysOnlySoundAndSilenceWhenOff) {
  const GameState before = s;
  game.KeyDown(kOtherKey);
  EXPECT_EQ(host.log, (Log{"cue nomove", "tell 走不动，还有4个箱子不在目标上"}));
  EXPECT_EQ(s.board, before.board);

  // With the sound off, no cue sounds for any command: other keys, moves, refusals, undo or
  // restart.
  game.SetSoundOn(false);
  host.log.clear();
  game.KeyDown(kOtherKey);
  game.KeyDown(kRight);
  game.KeyDown(kUp);
  game.Undo();
  game.Restart();
  // rfind from position 0 tests whether the line starts with "cue".
  EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                          [](const std::string& l) { return l.rfind("cue", 0) == 0; }),
            0);
}

TEST(TryMove, KeeperOnATargetLeavesItBehind) {
  RecordingHost host;
  Game game(host, host);
  GameState& s = game.State();
  s.board.Fill(kFloor);
  s.board.Set(13, 13, kBoxOnFloor);  // a loose box elsewhere keeps the level unsolved
  s.BoxesLeft = 1;
  s.board.Set(5, 5, 57);
  s.board.Set(5, 6, kTarget);
  s.PlayerRow = 5;
  s.PlayerCol = 5;
  game.KeyDown(kRight);
  // Stepping onto a target gives 65. Leaving it upward gives 51 and restores the target.
  EXPECT_EQ(s.board.At(5, 6), 65);
  game.KeyDown(kUp);
  EXPECT_EQ(s.board.At(4, 6), 51);
  EXPECT_EQ(s.board.At(5, 6), kTarget);
}

// ---- Undo ----

TEST_F(Level1, UndoTakesBackWalksAndPushes) {
  struct Case {
    // KeyDown takes an optional Direction.
    std::optional<Direction> key;
    std::vector<std::pair<std::pair<int, int>, CellCode>> after;
  };
  const std::vector<Case> cases = {
      {kUp, {{{7, 9}, kFloor}, {{8, 9}, 57}}},
      {kLeft, {{{8, 9}, 57}, {{8, 8}, kBoxOnFloor}, {{8, 7}, kFloor}}},
      {kDown, {{{8, 9}, 57}, {{9, 9}, kBoxOnFloor}, {{10, 9}, kTarget}}},
  };
  // Each case starts from a fresh load, so exactly one move is taken back.
  for (const Case& c : cases) {
    game.LoadLevel(1);
    const Board start = s.board;
    game.KeyDown(c.key);
    host.log.clear();
    game.Undo();
    // Undo plays its cue, shows the move count, redraws the board and then turns the button off.
    EXPECT_EQ(host.log, (Log{"cue backbox", "moves 你的移动步数为0", "draw", "undo off"}));
    for (const auto& [cell, code] : c.after) {
      EXPECT_EQ(s.board.At(cell.first, cell.second), code);
    }
    EXPECT_EQ(s.board, start);
    EXPECT_EQ(s.PlayerRow, 8);
    EXPECT_EQ(s.PlayerCol, 9);
    EXPECT_EQ(s.BoxesLeft, 4);
    EXPECT_EQ(s.MoveCount, 0);
    // A zero PrevRow means the one undo record has been used.
    EXPECT_EQ(s.PrevRow, 0);
    EXPECT_FALSE(host.undoEnabled);
  }
}

TEST_F(Level1, UndoFacesDownAndNeedsARecord) {
  game.KeyDown(kUp);
  game.KeyDown(kLeft);  // refused: the keeper keeps facing up
  EXPECT_EQ(s.board.At(7, 9), 51);
  game.Undo();
  // Undo puts the keeper back facing down, whichever way it faced before.
  EXPECT_EQ(s.board.At(8, 9), 57);
  host.log.clear();
  game.Undo();  // no record: the button is off and nothing happens
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(s.MoveCount, 0);

  // Move, undo, move, undo ends where it began.
  game.KeyDown(kUp);
  // Only one move can be undone at a time, but each new move makes a new record, so pairs of move
  // and undo add nothing to the counts.
  game.Undo();
  game.KeyDown(kLeft);
  game.Undo();
  EXPECT_EQ(s.MoveCount, 0);
  EXPECT_EQ(s.BoxesLeft, 4);
}

TEST(Undo, PushOffATargetAndWalkOffATarget) {
  RecordingHost host;
  Game game(host, host);
  GameState& s = game.State();
  s.board.Fill(kFloor);
  s.board.Set(13, 13, kBoxOnFloor);  // a loose box elsewhere keeps the level unsolved
  s.BoxesLeft = 1;
  s.board.Set(5, 5, 57);
  s.board.Set(5, 6, kBoxOnTarget);
  s.board.Set(5, 7, kTarget);
  s.PlayerRow = 5;
  s.PlayerCol = 5;
  const Board start = s.board;
  // The box goes from one target to the other, so BoxesLeft stays at 1. Undo must restore both
  // targets exactly.
  game.KeyDown(kRight);  // box from one target to the other, keeper onto a target
  EXPECT_EQ(s.board.At(5, 6), 65);
  game.Undo();
  EXPECT_EQ(s.board, start);

  // The keeper stands on a target facing down. Walking right leaves the target bare, and undo
  // brings back code 67, not the start code 57.
  s.board.Set(5, 5, 67);  // keeper facing down on a target
  s.board.Set(5, 6, kFloor);
  game.KeyDown(kRight);
  EXPECT_EQ(s.board.At(5, 5), kTarget);
  game.Undo();
  EXPECT_EQ(s.board.At(5, 5), 67);
  EXPECT_EQ(s.board.At(5, 6), kFloor);
}

// ---- Completion ----

const char* const kSolution = "DuLLrUUdrR";

// Keys as the level tool takes them; '-' is a click on the undo button.
void Play(Game& game, std::string_view keys) {
  // Each letter is one key. Letters of either case map to a direction, so kSolution is ten moves.
  for (char c : keys) {
    if (c == '-') {
      game.Undo();
    } else {
      game.KeyDown(DirectionForLetter(c));
    }
  }
}

// Levels 1 and 2 served by a fake store, so completion works whatever the
// built-in set holds.
struct Completion : ::testing::Test {
  void SetUp() override {
    // The built-in level 1 is copied under levels 1, 2 and 100. The level that comes after level
    // 1, and the last level, are then level 1 again.
    std::vector<std::uint8_t> level1(BuiltinLevels().Level(1)->begin(),
                                     BuiltinLevels().Level(1)->end());
    store.records["BOX1"] = level1;
    store.records["BOX2"] = level1;
    store.records["BOX100"] = level1;
    game.SetSoundOn(true);
    game.LoadLevel(1);
    host.log.clear();
  }
  FakeStore store;
  RecordingHost host;
  Game game{host, host, store};
  GameState& s = game.State();
};

TEST_F(Completion, EffectsComeInOrder) {
  // All moves but the last are played first, so the log holds only what the solving move sets off.
  Play(game, "DuLLrUUdr");
  host.log.clear();
  Play(game, "R");
  // After the move's own effects, the level is finished: the over cue, reading the best count,
  // writing it, the message, resetting the count and undo button, and then loading level 2.
  EXPECT_EQ(host.log, (Log{"cue pushbox", "undo on", "moves 你的移动步数为10", "draw",
                           "tell 推箱子，还有0个箱子不在目标上", "cue over", "read box1",
                           "write box1=10", "message", "moves 你的移动步数为0", "undo off",
                           "level 当前是第2关", "moves 你的移动步数为0", "draw"}));
  EXPECT_EQ(host.messages, (Log{"最好步数:0  您的步数:10\r恭喜!你创造了记录!"}));
  EXPECT_EQ(s.LevelNo, 2);
  // The undo record does not carry over into the next level.
  EXPECT_EQ(s.PrevRow, 0);
  EXPECT_EQ(s.MoveCount, 0);
  EXPECT_EQ(s.BoxesLeft, 4);
}

TEST_F(Completion, BestCountOutcomes) {
  struct Case {
    std::optional<std::int32_t> stored;
    std::string keys;
    std::string message;
    std::int32_t storedAfter;
  };
  // A missing best count or a stored 0 counts as no record, so 10 is a new record. An equal count
  // is a tie. A lower stored count, even a negative one, beats 10 and is kept.
  const std::vector<Case> cases = {
      {std::nullopt, kSolution, "最好步数:0  您的步数:10\r恭喜!你创造了记录!", 10},
      {0, kSolution, "最好步数:0  您的步数:10\r恭喜!你创造了记录!", 10},
      {10, kSolution, "最好步数:10  您的步数:10\r好!你追平了记录!", 10},
      {12, kSolution, "最好步数:12  您的步数:10\r恭喜!你创造了记录!", 10},
      {8, kSolution, "最好步数:8  您的步数:10\r完成!你还要多锻炼锻炼!", 8},
      {-3, kSolution, "最好步数:-3  您的步数:10\r完成!你还要多锻炼锻炼!", -3},
      {INT32_MIN, kSolution, "最好步数:-2147483648  您的步数:10\r完成!你还要多锻炼锻炼!",
       INT32_MIN},
      // Eleven moves, one taken back: the count is ten.
      {std::nullopt, "Duu-LLrUUdrR", "最好步数:0  您的步数:10\r恭喜!你创造了记录!", 10},
  };
  // Traced for "Duu-LLrUUdrR": three moves, one undone, then eight more give a count of 10.
  for (const Case& c : cases) {
    host.best.clear();
    if (c.stored) host.best[1] = *c.stored;
    game.LoadLevel(1);
    host.messages.clear();
    host.log.clear();
    Play(game, c.keys);
    EXPECT_EQ(host.messages, (Log{c.message})) << c.keys;
    EXPECT_EQ(host.best[1], c.storedAfter);
    const bool wrote = std::find(host.log.begin(), host.log.end(),
                                 "write box1=" + std::to_string(c.storedAfter)) != host.log.end();
    // A write happens only when nothing was stored or the stored count changes. A tie at 10 and a
    // kept lower count write nothing.
    EXPECT_EQ(wrote, !c.stored || *c.stored != c.storedAfter);
  }
}

TEST_F(Completion, RefusedWriteLeavesTheSolvedLevel) {
  Play(game, "DuLLrUUdr");
  host.failWrites = true;
  // The failed write throws out of KeyDown before the message is shown. The level stays solved,
  // with its count and undo record intact.
  EXPECT_THROW(game.KeyDown(kRight), std::runtime_error);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(s.LevelNo, 1);
  EXPECT_EQ(s.MoveCount, 10);
  EXPECT_EQ(s.BoxesLeft, 0);
  EXPECT_NE(s.PrevRow, 0);
  EXPECT_TRUE(host.undoEnabled);
  // The solving move can still be taken back and made again.
  game.Undo();
  // Undoing the solving push puts one box back off its target.
  EXPECT_EQ(s.BoxesLeft, 1);
  host.failWrites = false;
  game.KeyDown(kRight);
  EXPECT_EQ(s.LevelNo, 2);
  EXPECT_EQ(host.best[1], 10);
}

TEST_F(Completion, LastLevelIsPlayedAgain) {
  // Solving the last level loads level 100 again, because the next number is clamped to 100.
  game.LoadLevel(100);
  Play(game, kSolution);
  EXPECT_EQ(s.LevelNo, 100);
  EXPECT_EQ(host.levelText, "当前是第100关");
}

// ---- Commands ----

TEST_F(Level1, RestartAndChooseLevel) {
  // A push is made before the restart, so the reload can be seen to put the box back at (9, 9).
  game.KeyDown(kDown);
  host.log.clear();
  game.Restart();
  // A restart plays the retry cue, resets the move text and undo button, and then logs the effects
  // of a full load.
  EXPECT_EQ(host.log, (Log{"cue retry", "moves 你的移动步数为0", "undo off", "level 当前是第1关",
                           "moves 你的移动步数为0", "draw"}));
  EXPECT_EQ(s.BoxesLeft, 4);
  EXPECT_EQ(s.board.At(9, 9), kBoxOnFloor);

  game.KeyDown(kUp);
  host.log.clear();
  game.ChooseLevel(1);  // the level in play: nothing at all
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(s.MoveCount, 1);

  // Another level: a restart there.
  game.ChooseLevel(3);
  EXPECT_EQ(host.log, (Log{"cue retry", "moves 你的移动步数为0", "undo off", "level 当前是第3关",
                           "moves 你的移动步数为0", "draw"}));
  // A separate game loads the built-in level 3 to compare boards.
  RecordingHost other;
  Game level3(other, other);
  level3.LoadLevel(3);
  EXPECT_EQ(s.board, level3.State().board);
  EXPECT_EQ(s.LevelNo, 3);
  EXPECT_EQ(s.MoveCount, 0);
  EXPECT_EQ(s.PrevRow, 0);
  EXPECT_EQ(s.PrevCol, 0);
  // The chosen number is clamped like any load: 250 becomes 100.
  game.ChooseLevel(250);
  EXPECT_EQ(s.LevelNo, 100);
}

// Start and ClearBoard run once, on a fresh game, in the program; on a game in
// progress they must still leave nothing of it behind.
TEST(Start, OnAGameInProgressBeginsAfresh) {
  RecordingHost host;
  Game game(host, host);
  GameState& s = game.State();
  game.LoadLevel(1);
  game.KeyDown(kUp);
  // The walk up leaves an undo record that Start must clear.
  ASSERT_NE(s.PrevRow, 0);
  game.ClearBoard();
  // ClearBoard sets every one of the 224 cells to kOutside.
  EXPECT_EQ(s.board.Count(kOutside), 224);
  // The second argument sets the sound.
  game.Start(2, false);
  EXPECT_EQ(s.LevelNo, 2);
  EXPECT_EQ(s.PrevRow, 0);
  EXPECT_EQ(s.PrevCol, 0);
  const GameState before = s;
  game.Undo();  // no record: nothing happens
  EXPECT_EQ(s.board, before.board);
  EXPECT_EQ(s.MoveCount, before.MoveCount);
}

// A level without a keeper (none built in is like that): every load from a
// game in progress puts the keeper at (0, 0) first, and there it stays.
TEST(LoadLevel, WithoutAKeeperTheKeeperIsAtZero) {
  FakeStore store;
  const RecordBytes level1 = *BuiltinLevels().Level(1);
  store.records["BOX1"] = {level1.begin(), level1.end()};
  // Level 2 has a box and a target but no keeper.
  store.records["BOX2"] = RecordFrom(
      "________________\n________________\n________________\n___####_________\n"
      "___#-$.#________\n___#####________\n________________\n________________\n"
      "________________\n________________\n________________\n________________\n"
      "________________\n________________");
  // Three ways a game in progress reaches level 2: starting, choosing the level, and solving level
  // 1, which goes on to the next level.
  const std::vector<std::pair<std::string, std::function<void(Game&)>>> loads = {
      {"start", [](Game& g) { g.Start(2, true); }},
      {"level chooser", [](Game& g) { g.ChooseLevel(2); }},
      {"solving level 1", [](Game& g) { Play(g, kSolution); }},
  };
  for (const auto& [how, load] : loads) {
    RecordingHost host;
    Game game(host, host, store);
    // Loading level 1 first puts the keeper at (8, 9), so a position of 0, 0 afterwards shows that
    // the load reset it.
    game.LoadLevel(1);
    load(game);
    EXPECT_EQ(game.State().LevelNo, 2) << how;
    EXPECT_EQ(game.State().PlayerRow, 0) << how;
    EXPECT_EQ(game.State().PlayerCol, 0) << how;
  }
}

TEST(Start, ClearsDrawsLoadsAndShowsTextsWithoutACue) {
  RecordingHost host;
  Game game(host, host);
  game.ClearBoard();
  EXPECT_EQ(game.State().board.Count(kOutside), 224);
  // Level -3 clamps to 1. The log begins with ClearBoard's draw and then holds everything Start
  // logs, with no cue though the sound is on.
  game.Start(-3, true);
  EXPECT_EQ(host.log, (Log{"draw", "level 当前是第1关", "moves 你的移动步数为0", "draw",
                           "level 当前是第1关", "moves 你的移动步数为0"}));
  EXPECT_TRUE(game.State().SoundOn);
  EXPECT_EQ(game.State().PlayerRow, 8);
}

}  // namespace
}  // namespace cratory
