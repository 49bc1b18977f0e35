/*
 * Plays box pushing on one GameState: LoadLevel decodes a stored record onto the 1-based board,
 * finding the keeper and counting boxes off targets, and KeyDown moves the keeper through TryMove,
 * then passes the cue, move count, board and report to the view. A move that leaves no box off a
 * target completes the level, stores any best count and loads the next level. Undo takes back one
 * move: PrevRow and PrevCol hold the keeper's former square, with 0 meaning none, and
 * LastMovePushed says whether a box moved too.
 */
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
  // Reached only for a value outside the listed cues, which gets an empty name.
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

void Game::LoadLevel(std::int32_t levelNo) {
  GameState& s = state_;
  s.MoveCount = 0;
  // Out-of-range numbers are pulled to the nearest level, e.g. 0 loads level 1.
  s.LevelNo = std::clamp<std::int32_t>(levelNo, 1, kLevelCount);
  s.BoxesLeft = 0;

  const std::string name = BoxName(s.LevelNo);
  const std::optional<RecordBytes> record = store_.Level(s.LevelNo);
  if (!record) throw LevelError("Resource " + name + " not found");
  // Every later rule trusts the record's shape, so a record of the wrong
  // length is refused before anything of it is used.
  const std::optional<Grid> grid = DecodeRecord(*record);
  if (!grid) {
    throw LevelError("Level record " + name + " is " + std::to_string(record->size()) +
                     " bytes long instead of " + std::to_string(kRecordSize));
  }

  view_.ShowLevelText(LevelText(s.LevelNo));
  view_.ShowMoveText(MoveText(s.MoveCount));

  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      // The grid is 0-based and row-major, the board 1-based: board square (2, 3) reads grid[kCols
      // + 2].
      const CellCode code = (*grid)[(row - 1) * kCols + (col - 1)];
      s.board.Set(row, col, code);
      // If neither start code appears, PlayerRow and PlayerCol keep what they held before the
      // load.
      if (code == kKeeperStart || code == kKeeperStartFrame2) {
        s.PlayerRow = row;
        s.PlayerCol = col;
      }
      // Only boxes off targets count, so a level whose boxes all start on targets loads with
      // BoxesLeft at 0.
      if (code == kBoxOnFloor) ++s.BoxesLeft;
    }
  }
}

MoveOutcome Game::TryMove(const Direction& d) {
  GameState& s = state_;
  Board& b = s.board;
  const int tRow = s.PlayerRow + d.dRow;
  const int tCol = s.PlayerCol + d.dCol;
  const CellCode t = b.At(tRow, tCol);

  MoveOutcome outcome;
  if (t == kFloor || t == kTarget) {
    outcome = MoveOutcome::Walked;
    // The new code faces the move: a step up onto floor gives 54 - 3 = 51, a step down onto a
    // target 64 + 3 = 67.
    b.Set(tRow, tCol, KeeperCode(d, t == kTarget));
  } else if (t == kBoxOnFloor || t == kBoxOnTarget) {
    const int bRow = tRow + d.dRow;
    const int bCol = tCol + d.dCol;
    const CellCode beyond = b.At(bRow, bCol);
    // A wall, another box or anything else beyond stops the push with the board and counters
    // untouched.
    if (beyond != kFloor && beyond != kTarget) return MoveOutcome::Blocked;
    outcome = MoveOutcome::Pushed;
    b.Set(bRow, bCol, beyond == kTarget ? kBoxOnTarget : kBoxOnFloor);
    b.Set(tRow, tCol, KeeperCode(d, t == kBoxOnTarget));
    // The count changes only when a box crosses between floor and target; target to target leaves
    // it.
    if (t == kBoxOnFloor && beyond == kTarget) --s.BoxesLeft;
    if (t == kBoxOnTarget && beyond == kFloor) ++s.BoxesLeft;
  } else {
    return MoveOutcome::Blocked;
  }

  ClearKeeper(b, s.PlayerRow, s.PlayerCol);
  // Each move overwrites the record, so only the latest move can be undone.
  s.LastMovePushed = outcome == MoveOutcome::Pushed;
  s.PrevRow = s.PlayerRow;
  s.PrevCol = s.PlayerCol;
  s.PlayerRow = tRow;
  s.PlayerCol = tCol;
  ++s.MoveCount;
  return outcome;
}

void Game::PlayCue(Cue cue) {
  if (state_.SoundOn) view_.PlayCue(cue);
}

void Game::KeyDown(std::optional<Direction> arrow) {
  if (!arrow) {
    PlayCue(Cue::NoMove);
    // A key that names no direction counts as blocked: a cue and a report, with no change to the
    // board.
    view_.TellMove(MoveReport(arrow, MoveOutcome::Blocked, state_.BoxesLeft));
    return;
  }
  const MoveOutcome outcome = TryMove(*arrow);
  switch (outcome) {
    case MoveOutcome::Walked:
      PlayCue(Cue::Move);
      break;
    case MoveOutcome::Pushed:
      PlayCue(Cue::PushBox);
      break;
    case MoveOutcome::Blocked:
      PlayCue(Cue::NoMove);
      view_.TellMove(MoveReport(arrow, outcome, state_.BoxesLeft));
      return;
  }

  view_.SetUndoEnabled(state_.PrevRow != 0);
  view_.ShowMoveText(MoveText(state_.MoveCount));
  view_.DrawBoard(state_.board);
  view_.TellMove(MoveReport(arrow, outcome, state_.BoxesLeft));
  // Only a move that actually happened can complete the level.
  if (state_.BoxesLeft == 0) CompleteLevel();
}

void Game::Undo() {
  GameState& s = state_;
  // The button is off without a record; an undo then would read square (0, 0).
  if (s.PrevRow == 0) return;

  PlayCue(Cue::BackBox);
  --s.MoveCount;
  view_.ShowMoveText(MoveText(s.MoveCount));

  // Both steps read PlayerRow and PrevRow, so they run before the position is moved back below.
  PutKeeperBack();
  if (s.LastMovePushed) TakeBackPush();

  s.PlayerRow = s.PrevRow;
  s.PlayerCol = s.PrevCol;
  s.PrevRow = 0;
  s.PrevCol = 0;
  // Recounted from the board rather than reversing TryMove's arithmetic.
  s.BoxesLeft = s.board.Count(kBoxOnFloor);
  view_.DrawBoard(s.board);
  // The record is cleared, so a second undo in a row does nothing.
  view_.SetUndoEnabled(false);
}

// The keeper reappears where it came from, facing down, and the square it
// stands on now gets back what it held: the pushed box, or nothing.
void Game::PutKeeperBack() {
  GameState& s = state_;
  Board& b = s.board;
  const CellCode left = b.At(s.PrevRow, s.PrevCol);
  if (left == kFloor) {
    b.Set(s.PrevRow, s.PrevCol, kKeeperStart);
  } else if (left == kTarget) {
    b.Set(s.PrevRow, s.PrevCol, kKeeperStartOnTarget);
  }

  const CellCode here = b.At(s.PlayerRow, s.PlayerCol);
  if (IsKeeperOnFloor(here)) {
    b.Set(s.PlayerRow, s.PlayerCol, s.LastMovePushed ? kBoxOnFloor : kFloor);
  } else if (IsKeeperOnTarget(here)) {
    b.Set(s.PlayerRow, s.PlayerCol, s.LastMovePushed ? kBoxOnTarget : kTarget);
  }
}

// The pushed box went on one square the way the keeper came, so it stands
// at the keeper's square plus the keeper's step; that square is emptied.
void Game::TakeBackPush() {
  GameState& s = state_;
  Board& b = s.board;
  // Keeper moved from (5, 4) to (4, 4): the box is found at (3, 4).
  const int boxRow = s.PlayerRow + (s.PlayerRow - s.PrevRow);
  const int boxCol = s.PlayerCol + (s.PlayerCol - s.PrevCol);
  const CellCode box = b.At(boxRow, boxCol);
  if (box == kBoxOnFloor) {
    b.Set(boxRow, boxCol, kFloor);
  } else if (box == kBoxOnTarget) {
    b.Set(boxRow, boxCol, kTarget);
  }
}

void Game::CompleteLevel() {
  GameState& s = state_;
  PlayCue(Cue::Over);
  const std::int32_t best = bestCounts_.ReadBestCount(s.LevelNo);
  Outcome outcome;
  // A stored best of 0 means no record yet; e.g. a best of 40 and 35 moves gives a new record of
  // 35.
  if (best > s.MoveCount || best == 0) {
    outcome = Outcome::Record;
    bestCounts_.WriteBestCount(s.LevelNo, s.MoveCount);
  } else if (best == s.MoveCount) {
    outcome = Outcome::Equal;
  } else {
    outcome = Outcome::ShortOfRecord;
  }
  view_.ShowMessage(ResultMessage(best, s.MoveCount, outcome));

  s.MoveCount = 0;
  view_.ShowMoveText(MoveText(s.MoveCount));
  // After the last level this is 101, which the load pulls back to 100.
  ReloadFromStart(s.LevelNo + 1);
}

void Game::ClearUndoRecord() {
  state_.PrevRow = 0;
  state_.PrevCol = 0;
  view_.SetUndoEnabled(false);
}

// The undo record emptied, the level loaded afresh and drawn.
void Game::ReloadFromStart(std::int32_t levelNo) {
  ClearUndoRecord();
  // LoadLevel fills the position in again from the keeper start code.
  state_.PlayerRow = 0;
  state_.PlayerCol = 0;
  LoadLevel(levelNo);
  view_.DrawBoard(state_.board);
}

void Game::Restart() {
  PlayCue(Cue::Retry);
  state_.MoveCount = 0;
  view_.ShowMoveText(MoveText(state_.MoveCount));
  ReloadFromStart(state_.LevelNo);
}

void Game::ClearBoard() {
  state_.board.Fill(kOutside);
  view_.DrawBoard(state_.board);
}

void Game::Start(std::int32_t levelNo, bool soundOn) {
  GameState& s = state_;
  s.PrevRow = 0;
  s.PrevCol = 0;
  s.PlayerRow = 0;
  s.PlayerCol = 0;
  s.SoundOn = soundOn;
  LoadLevel(levelNo);
  view_.DrawBoard(s.board);
  view_.ShowLevelText(LevelText(s.LevelNo));
  view_.ShowMoveText(MoveText(s.MoveCount));
}

void Game::ChooseLevel(std::int32_t levelNo) {
  // Choosing the current level does nothing; any other number is stored and Restart loads it,
  // clamped.
  if (levelNo == state_.LevelNo) return;
  state_.LevelNo = levelNo;
  Restart();
}

}  // namespace cratory
