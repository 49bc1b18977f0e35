#include <gtest/gtest.h>

#include <random>

#include "engine/game.h"
#include "tests/fake_host.h"

namespace cratory {
namespace {

void ExpectInvariants(const GameState& s, const std::string& where) {
  EXPECT_EQ(s.BoxesLeft, s.board.Count(kBoxOnFloor)) << where;
  int keepers = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      if (IsKeeper(s.board.At(row, col))) {
        ++keepers;
        EXPECT_EQ(row, s.PlayerRow) << where;
        EXPECT_EQ(col, s.PlayerCol) << where;
      }
    }
  }
  EXPECT_EQ(keepers, 1) << where;
  EXPECT_GE(s.MoveCount, 0) << where;
}

// Long random sequences of keys and undo clicks, on every built-in level, keep
// the board and the counters consistent.
TEST(Property, RandomPlayKeepsInvariants) {
  std::mt19937 rng(20261215);
  const Direction keys[] = {kLeft, kUp, kRight, kDown};
  for (int level = 1; level <= kLevelCount; ++level) {
    if (!BuiltinLevels().Find("BBK", "BOX" + std::to_string(level))) continue;
    testing::RecordingHost host;
    Game game(host, host);
    game.LoadLevel(level);
    for (int step = 0; step < 20000; ++step) {
      const unsigned pick = rng() % 11;
      try {
        if (pick == 10) {
          if (host.undoEnabled) game.Undo();
        } else if (pick == 9) {
          game.KeyDown(kOtherKey);
        } else {
          game.KeyDown(keys[pick % 4]);
        }
      } catch (const LevelError&) {
        break;  // solved into a level that is not built in
      }
      host.log.clear();
      if (::testing::Test::HasFailure()) return;
      ExpectInvariants(game.State(),
                       "level " + std::to_string(level) + " step " + std::to_string(step));
    }
  }
}

}  // namespace
}  // namespace cratory
