#pragma once

#include <array>
#include <cstdint>

#include "engine/cell_code.h"

namespace cratory {

inline constexpr int kRows = 14;
inline constexpr int kCols = 16;
inline constexpr int kCellCount = kRows * kCols;  // 224
inline constexpr int kLevelCount = 100;

// Rows and columns are counted from 1, as the player and the level records
// count them.
class Board {
 public:
  static constexpr bool Inside(int row, int col) {
    return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
  }
  // A square beyond the edge reads as wall, so a level with a broken border
  // can never lead a move off the board.
  CellCode At(int row, int col) const { return Inside(row, col) ? cells_[Index(row, col)] : kWall; }
  // Writes beyond the edge are dropped for the same reason.
  void Set(int row, int col, CellCode code) {
    if (Inside(row, col)) cells_[Index(row, col)] = code;
  }
  void Fill(CellCode code) { cells_.fill(code); }
  int Count(CellCode code) const;
  const std::array<CellCode, kCellCount>& Cells() const { return cells_; }
  bool operator==(const Board&) const = default;

 private:
  static constexpr int Index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  std::array<CellCode, kCellCount> cells_{};
};

struct GameState {
  std::int32_t PrevRow = 0;  // 0: no undo record
  std::int32_t PrevCol = 0;
  std::int32_t PlayerRow = 0;
  std::int32_t PlayerCol = 0;
  bool LastMovePushed = false;
  std::int32_t LevelNo = 0;
  Board board;
  std::int32_t BoxesLeft = 0;
  std::int32_t MoveCount = 0;
  bool SoundOn = false;
};

// Takes the keeper off a square: a keeper on floor leaves floor, a keeper on
// a target leaves the target; any other code stays.
void ClearKeeper(Board& board, int row, int col);

}  // namespace cratory
