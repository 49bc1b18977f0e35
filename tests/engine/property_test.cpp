#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/game.h"
#include "tests/engine/fake_host.h"

namespace cratory {
namespace {

// The rules of moving and undoing as the player knows them, kept apart from
// the engine and written another way: the ground of every square, where the
// boxes stand, and the keeper with the way it faces. Random play is compared
// against it square by square.
class Model {
 public:
  enum class Facing { Up, Left, Right, Down };

  // Builds the level from its record: 224 little-endian 32-bit codes.
  explicit Model(int level) : level_(level) {
    const auto bytes = BuiltinLevels().Level(level);
    if (!bytes || bytes->size() != 4u * kRows * kCols)
      throw LevelError("no level " + std::to_string(level));
    for (int i = 0; i < kRows * kCols; ++i) {
      const auto* p = bytes->data() + 4 * i;
      const auto code = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                                  static_cast<std::uint32_t>(p[3]) << 24);
      Square& sq = squares_[i];
      if (code == 57 || code == 58) {
        keeper_ = i;
        frame2_ = code == 58;
        sq.ground = 2;
      } else if (code == 3) {
        sq.ground = 2, sq.box = true;
      } else if (code == 7) {
        sq.ground = 4, sq.box = true;
      } else {
        sq.ground = code;
      }
    }
  }

  // One arrow key. Returns whether the keeper moved.
  bool Move(Facing way) {
    const int ahead = Step(keeper_, way);
    if (ahead < 0 || !Walkable(ahead)) return false;
    bool pushed = false;
    if (squares_[ahead].box) {
      const int beyond = Step(ahead, way);
      if (beyond < 0 || !Walkable(beyond) || squares_[beyond].box) return false;
      squares_[ahead].box = false;
      squares_[beyond].box = true;
      pushed = true;
    }
    last_ = Last{keeper_, pushed};
    keeper_ = ahead;
    facing_ = way;
    frame2_ = false;
    ++moves_;
    return true;
  }

  // The undo button: the keeper goes back where it came from, facing down,
  // and a box it pushed comes back in front of it.
  void Undo() {
    if (!last_) return;
    const int from = last_->from;
    if (last_->pushed) {
      const int pushedTo = keeper_ + (keeper_ - from);
      squares_[pushedTo].box = false;
      squares_[keeper_].box = true;
    }
    keeper_ = from;
    facing_ = Facing::Down;
    frame2_ = false;
    last_.reset();
    --moves_;
  }

  bool Solved() const {
    for (const Square& sq : squares_)
      if (sq.box && sq.ground != 4) return false;
    return true;
  }

  // The cell code a square shows.
  CellCode Code(int i) const {
    const Square& sq = squares_[i];
    if (i == keeper_) {
      const int way = facing_ == Facing::Up      ? 1
                      : facing_ == Facing::Left  ? 3
                      : facing_ == Facing::Right ? 5
                                                 : 7;
      return (sq.ground == 4 ? 60 : 50) + way + (frame2_ ? 1 : 0);
    }
    if (sq.box) return sq.ground == 4 ? 7 : 3;
    return sq.ground;
  }

  int level() const { return level_; }
  int keeperRow() const { return keeper_ / kCols + 1; }
  int keeperCol() const { return keeper_ % kCols + 1; }
  int moves() const { return moves_; }
  bool canUndo() const { return last_.has_value(); }
  int cameFromRow() const { return last_ ? last_->from / kCols + 1 : 0; }
  int cameFromCol() const { return last_ ? last_->from % kCols + 1 : 0; }
  int loose() const {
    int n = 0;
    for (const Square& sq : squares_) n += sq.box && sq.ground != 4;
    return n;
  }

 private:
  struct Square {
    CellCode ground = 0;  // what is under any box or keeper
    bool box = false;
  };
  struct Last {
    int from;
    bool pushed;
  };
  static int Step(int i, Facing way) {
    int row = i / kCols, col = i % kCols;
    row += way == Facing::Up ? -1 : way == Facing::Down ? 1 : 0;
    col += way == Facing::Left ? -1 : way == Facing::Right ? 1 : 0;
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return -1;
    return row * kCols + col;
  }
  bool Walkable(int i) const { return squares_[i].ground == 2 || squares_[i].ground == 4; }

  int level_;
  Square squares_[kRows * kCols];
  int keeper_ = -1;
  Facing facing_ = Facing::Down;
  bool frame2_ = false;
  std::optional<Last> last_;
  int moves_ = 0;
};

int CountBoxes(const Board& b) {
  return b.Count(kBoxOnFloor) + b.Count(kBoxOnTarget);
}
int CountTargets(const Board& b) {
  int n = b.Count(kTarget) + b.Count(kBoxOnTarget);
  for (CellCode c = kKeeperOnTargetFirst; c <= kKeeperOnTargetLast; ++c) n += b.Count(c);
  return n;
}

// Two boards the same, square by square: the first that differs is named.
void ExpectSameBoard(const Board& got, const Board& want, const std::string& where) {
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col)
      ASSERT_EQ(got.At(row, col), want.At(row, col))
          << where << ", square (" << row << ", " << col << ")";
}

// The whole visible state agrees with the model: every square, the keeper,
// the counters and the undo button.
void ExpectAgrees(const Game& game, const testing::RecordingHost& host, const Model& model,
                  const std::string& where) {
  const GameState& s = game.State();
  ASSERT_EQ(s.LevelNo, model.level()) << where;
  for (int i = 0; i < kRows * kCols; ++i)
    ASSERT_EQ(s.board.At(i / kCols + 1, i % kCols + 1), model.Code(i))
        << where << ", square (" << i / kCols + 1 << ", " << i % kCols + 1 << ")";
  ASSERT_EQ(s.PlayerRow, model.keeperRow()) << where;
  ASSERT_EQ(s.PlayerCol, model.keeperCol()) << where;
  ASSERT_EQ(s.MoveCount, model.moves()) << where;
  ASSERT_EQ(s.BoxesLeft, model.loose()) << where;
  ASSERT_EQ(s.BoxesLeft, s.board.Count(kBoxOnFloor)) << where;
  ASSERT_EQ(host.undoEnabled, model.canUndo()) << where;
  // The undo record: where the keeper came from, or (0, 0).
  ASSERT_EQ(s.PrevRow, model.cameFromRow()) << where;
  ASSERT_EQ(s.PrevCol, model.cameFromCol()) << where;
}

// Long random sequences of keys, undo clicks and restarts on every built-in
// level, against the model square by square. Every undo must also give back
// exactly the state before the move it takes back, the keeper turned to face
// down, and no event may make or lose a box or a target.
TEST(Property, RandomPlayFollowsTheRules) {
  std::mt19937 rng(20261215);
  const Direction keys[] = {kLeft, kUp, kRight, kDown};
  const Model::Facing ways[] = {Model::Facing::Left, Model::Facing::Up, Model::Facing::Right,
                                Model::Facing::Down};
  for (int level = 1; level <= kLevelCount; ++level) {
    testing::RecordingHost host;
    Game game(host, host);
    game.LoadLevel(level);  // every level is built in: a missing one throws and fails
    Model model(level);
    int current = level;  // solving a level moves on to the next
    int boxes = CountBoxes(game.State().board), targets = CountTargets(game.State().board);
    std::optional<GameState> beforeMove;
    for (int step = 0; step < 5000; ++step) {
      const std::string where = "level " + std::to_string(level) + " (now " +
                                std::to_string(model.level()) + ") step " + std::to_string(step);
      const unsigned pick = rng() % 23;
      if (pick < 16) {
        const GameState before = game.State();
        const int dir = static_cast<int>(pick % 4);
        game.KeyDown(keys[dir]);
        if (model.Move(ways[dir])) {
          beforeMove = before;
          if (model.Solved()) {
            model = Model(std::min(model.level() + 1, kLevelCount));
            beforeMove.reset();
          }
        }
      } else if (pick < 20) {
        if (!host.undoEnabled) continue;
        game.Undo();
        model.Undo();
        ASSERT_TRUE(beforeMove) << where;
        // Exactly the state before the move taken back, but for the keeper,
        // who faces down, and the emptied undo record.
        GameState expected = *beforeMove;
        const CellCode was = expected.board.At(expected.PlayerRow, expected.PlayerCol);
        expected.board.Set(expected.PlayerRow, expected.PlayerCol,
                           IsKeeperOnTarget(was) ? kKeeperStart + 10 : kKeeperStart);
        const GameState& now = game.State();
        ASSERT_NO_FATAL_FAILURE(ExpectSameBoard(now.board, expected.board, where + ", undone"));
        ASSERT_EQ(now.PlayerRow, expected.PlayerRow) << where;
        ASSERT_EQ(now.PlayerCol, expected.PlayerCol) << where;
        ASSERT_EQ(now.MoveCount, expected.MoveCount) << where;
        ASSERT_EQ(now.BoxesLeft, expected.BoxesLeft) << where;
        ASSERT_EQ(now.LevelNo, expected.LevelNo) << where;
        ASSERT_EQ(now.PrevRow, 0) << where;
        ASSERT_EQ(now.PrevCol, 0) << where;
        beforeMove.reset();
      } else if (pick < 22) {
        game.KeyDown(kOtherKey);
      } else {
        game.Restart();
        model = Model(model.level());
        beforeMove.reset();
      }
      host.log.clear();
      ASSERT_NO_FATAL_FAILURE(ExpectAgrees(game, host, model, where));
      const Board& b = game.State().board;
      if (game.State().LevelNo != current) {
        current = game.State().LevelNo;
        boxes = CountBoxes(b);
        targets = CountTargets(b);
      }
      ASSERT_EQ(CountBoxes(b), boxes) << where << ": a box made or lost";
      ASSERT_EQ(CountTargets(b), targets) << where << ": a target made or lost";
    }
  }
}

}  // namespace
}  // namespace cratory
