#include "engine/game.h"

#include <algorithm>
#include <string>

#include "engine/level_notation.h"
#include "engine/texts.h"

namespace cratory {

const char* CueName(Cue cue) {
  switch (cue) {
    case Cue::Move:
      return "move";
    case Cue::NoMove:
      return "nomove";
    case Cue::PushBox:
      return "pushbox";
    case Cue::Over:
      return "over";
    case Cue::BackBox:
      return "backbox";
    case Cue::Retry:
      return "retry";
  }
  return "";
}

int Board::Count(CellCode code) const {
  return static_cast<int>(std::count(cells_.begin(), cells_.end(), code));
}

void ClearKeeper(Board& board, int row, int col) {
  const CellCode c = board.At(row, col);
  if (IsKeeperOnFloor(c)) {
    board.Set(row, col, kFloor);
  } else if (IsKeeperOnTarget(c)) {
    board.Set(row, col, kTarget);
  }
}

void Game::LoadLevel() {
  GameState& s = state_;
  s.MoveCount = 0;
  s.LevelNo = std::clamp<std::int32_t>(s.LevelNo, 1, kLevelCount);
  s.BoxesLeft = 0;

  const std::string name = BoxName(s.LevelNo);
  const std::optional<RecordBytes> record = store_.Find(kLevelType, name);
  if (!record) throw LevelError("Resource " + name + " not found");
  // Every later rule trusts the record's shape, so a record of the wrong
  // length is refused before anything of it is used.
  const std::optional<Grid> grid = DecodeRecord(*record);
  if (!grid) {
    throw LevelError("Level record " + name + " is " + std::to_string(record->size()) +
                     " bytes long instead of " + std::to_string(kRecordSize));
  }

  host_.ShowLevelText(LevelText(s.LevelNo));
  host_.ShowMoveText(MoveText(s.MoveCount));

  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const CellCode code = (*grid)[(row - 1) * kCols + (col - 1)];
      s.board.Set(row, col, code);
      if (code == kKeeperStart || code == kKeeperStartFrame2) {
        s.PlayerRow = row;
        s.PlayerCol = col;
      }
      if (code == kBoxOnFloor) ++s.BoxesLeft;
    }
  }
}

MoveOutcome Game::TryMove(int dRow, int dCol) {
  GameState& s = state_;
  Board& b = s.board;
  const int tRow = s.PlayerRow + dRow;
  const int tCol = s.PlayerCol + dCol;
  const CellCode t = b.At(tRow, tCol);

  MoveOutcome outcome;
  if (t == kFloor || t == kTarget) {
    outcome = MoveOutcome::Walked;
    b.Set(tRow, tCol, KeeperCode(dRow, dCol, t == kTarget));
  } else if (t == kBoxOnFloor || t == kBoxOnTarget) {
    const int bRow = tRow + dRow;
    const int bCol = tCol + dCol;
    const CellCode beyond = b.At(bRow, bCol);
    if (beyond != kFloor && beyond != kTarget) return MoveOutcome::Blocked;
    outcome = MoveOutcome::Pushed;
    b.Set(bRow, bCol, beyond == kTarget ? kBoxOnTarget : kBoxOnFloor);
    b.Set(tRow, tCol, KeeperCode(dRow, dCol, t == kBoxOnTarget));
    if (t == kBoxOnFloor && beyond == kTarget) --s.BoxesLeft;
    if (t == kBoxOnTarget && beyond == kFloor) ++s.BoxesLeft;
  } else {
    return MoveOutcome::Blocked;
  }

  ClearKeeper(b, s.PlayerRow, s.PlayerCol);
  s.LastMovePushed = outcome == MoveOutcome::Pushed;
  s.PrevRow = s.PlayerRow;
  s.PrevCol = s.PlayerCol;
  s.PlayerRow = tRow;
  s.PlayerCol = tCol;
  ++s.MoveCount;
  return outcome;
}

void Game::PlayCue(Cue cue) {
  if (state_.SoundOn) host_.PlayCue(cue);
}

void Game::KeyDown(Key key) {
  int dRow = 0;
  int dCol = 0;
  switch (key) {
    case Key::Left:
      dCol = -1;
      break;
    case Key::Up:
      dRow = -1;
      break;
    case Key::Right:
      dCol = 1;
      break;
    case Key::Down:
      dRow = 1;
      break;
    case Key::Other:
      PlayCue(Cue::NoMove);
      return;
  }

  const MoveOutcome outcome = TryMove(dRow, dCol);
  switch (outcome) {
    case MoveOutcome::Walked:
      PlayCue(Cue::Move);
      break;
    case MoveOutcome::Pushed:
      PlayCue(Cue::PushBox);
      break;
    case MoveOutcome::Blocked:
      PlayCue(Cue::NoMove);
      return;
  }

  host_.SetUndoEnabled(state_.PrevRow != 0);
  host_.ShowMoveText(MoveText(state_.MoveCount));
  host_.DrawBoard();
  if (state_.BoxesLeft == 0) CompleteLevel();
}

void Game::Undo() {
  GameState& s = state_;
  // The button is off without a record; an undo then would read square (0, 0).
  if (s.PrevRow == 0) return;
  Board& b = s.board;

  PlayCue(Cue::BackBox);
  --s.MoveCount;
  host_.ShowMoveText(MoveText(s.MoveCount));

  const CellCode left = b.At(s.PrevRow, s.PrevCol);
  if (left == kFloor) {
    b.Set(s.PrevRow, s.PrevCol, kKeeperStart);
  } else if (left == kTarget) {
    b.Set(s.PrevRow, s.PrevCol, kKeeperStart + 10);
  }

  const CellCode here = b.At(s.PlayerRow, s.PlayerCol);
  if (IsKeeperOnFloor(here)) {
    b.Set(s.PlayerRow, s.PlayerCol, s.LastMovePushed ? kBoxOnFloor : kFloor);
  } else if (IsKeeperOnTarget(here)) {
    b.Set(s.PlayerRow, s.PlayerCol, s.LastMovePushed ? kBoxOnTarget : kTarget);
  }

  if (s.LastMovePushed) {
    // The direction of the move is found from where the keeper came from.
    int boxRow = 0;
    int boxCol = 0;
    if (s.PlayerRow == s.PrevRow && s.PlayerCol == s.PrevCol + 1) {
      boxRow = s.PlayerRow, boxCol = s.PlayerCol + 1;
    } else if (s.PlayerRow == s.PrevRow && s.PlayerCol == s.PrevCol - 1) {
      boxRow = s.PlayerRow, boxCol = s.PlayerCol - 1;
    } else if (s.PlayerRow == s.PrevRow + 1 && s.PlayerCol == s.PrevCol) {
      boxRow = s.PlayerRow + 1, boxCol = s.PlayerCol;
    } else if (s.PlayerRow == s.PrevRow - 1 && s.PlayerCol == s.PrevCol) {
      boxRow = s.PlayerRow - 1, boxCol = s.PlayerCol;
    }
    const CellCode box = b.At(boxRow, boxCol);
    if (box == kBoxOnFloor) {
      b.Set(boxRow, boxCol, kFloor);
    } else if (box == kBoxOnTarget) {
      b.Set(boxRow, boxCol, kTarget);
    }
  }

  s.PlayerRow = s.PrevRow;
  s.PlayerCol = s.PrevCol;
  s.PrevRow = 0;
  s.PrevCol = 0;
  s.BoxesLeft = b.Count(kBoxOnFloor);
  host_.DrawBoard();
  host_.SetUndoEnabled(false);
}

void Game::CompleteLevel() {
  GameState& s = state_;
  PlayCue(Cue::Over);
  const std::string key = BoxName(s.LevelNo);
  const std::int32_t best = host_.ReadBestCount(key);
  Outcome outcome;
  if (best > s.MoveCount || best == 0) {
    outcome = Outcome::Record;
    host_.WriteBestCount(key, s.MoveCount);
  } else if (best == s.MoveCount) {
    outcome = Outcome::Equal;
  } else {
    outcome = Outcome::ShortOfRecord;
  }
  host_.ShowMessage(ResultMessage(best, s.MoveCount, outcome));

  s.MoveCount = 0;
  host_.ShowMoveText(MoveText(s.MoveCount));
  // After the last level this is 101, which the load pulls back to 100.
  ++s.LevelNo;
  ClearUndoRecord();
  s.PlayerRow = 0;
  s.PlayerCol = 0;
  LoadLevel();
  host_.DrawBoard();
}

void Game::ClearUndoRecord() {
  state_.PrevRow = 0;
  state_.PrevCol = 0;
  host_.SetUndoEnabled(false);
}

void Game::Restart() {
  GameState& s = state_;
  PlayCue(Cue::Retry);
  s.MoveCount = 0;
  host_.ShowMoveText(MoveText(s.MoveCount));
  ClearUndoRecord();
  s.PlayerRow = 0;
  s.PlayerCol = 0;
  LoadLevel();
  host_.DrawBoard();
}

void Game::ClearBoard() {
  state_.board.Fill(kOutside);
  host_.DrawBoard();
}

void Game::Start(std::int32_t levelNo, bool soundOn) {
  GameState& s = state_;
  s.PrevRow = 0;
  s.PrevCol = 0;
  s.PlayerRow = 0;
  s.PlayerCol = 0;
  s.LevelNo = levelNo;
  s.SoundOn = soundOn;
  LoadLevel();
  host_.DrawBoard();
  host_.ShowLevelText(LevelText(s.LevelNo));
  host_.ShowMoveText(MoveText(s.MoveCount));
}

void Game::ChooseLevel(std::int32_t levelNo) {
  if (levelNo == state_.LevelNo) return;
  state_.LevelNo = levelNo;
  Restart();
}

}  // namespace cratory
