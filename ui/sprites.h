#pragma once

#include <QImage>
#include <array>
#include <optional>

#include "engine/game_state.h"

namespace cratory {

// The fourteen 30 x 30 pictures the board is made of, named after what they
// show; SpriteFile names the picture each is drawn from.
enum class Sprite {
  Outside,
  Wall,
  Floor,
  Box,
  BoxOnTarget,
  Target,
  KeeperUp1,
  KeeperUp2,
  KeeperLeft1,
  KeeperLeft2,
  KeeperRight1,
  KeeperRight2,
  KeeperDown1,
  KeeperDown2,
};
inline constexpr int kSpriteCount = 14;
inline constexpr int kCellPixels = 30;
inline constexpr int kBoardWidth = kCols * kCellPixels;   // 480
inline constexpr int kBoardHeight = kRows * kCellPixels;  // 420

// Which picture shows a cell code; codes that never occur on a valid board have none.
std::optional<Sprite> SpriteFor(CellCode code);
// The picture's name in the built-in images, without ".bmp".
const char* SpriteFile(Sprite sprite);

class SpriteSet {
 public:
  // Loads the built-in pictures, in the board picture's own pixel format so
  // drawing is a plain copy of rows.
  static SpriteSet Builtin();
  const QImage& operator[](Sprite s) const { return images_[static_cast<int>(s)]; }

 private:
  std::array<QImage, kSpriteCount> images_;
};

// A fresh board picture, 480 x 420, in the format the sprites are kept in.
QImage MakeBoardPicture();

// Copies the sprite of code into square (row, col); a code without a sprite
// leaves the square as it was.
void DrawCell(QImage& board, const SpriteSet& sprites, int row, int col, CellCode code);
// Redraws all 224 squares.
void DrawBoard(QImage& board, const SpriteSet& sprites, const Board& cells);

}  // namespace cratory
