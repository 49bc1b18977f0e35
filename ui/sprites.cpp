/*
 * Turns board cell codes into sprite pictures and paints them into a 32-bit board image. SpriteFor
 * picks the sprite for a code, SpriteFile names its built-in bitmap, and SpriteSet::Builtin loads
 * all fourteen in the board's pixel format. DrawBoard walks the 1-based rows and columns and hands
 * each code to DrawCell, which copies the sprite's pixel rows straight into the board. The sprite
 * set must be loaded before any drawing.
 */
#include "ui/sprites.h"

#include <cstring>
#include <stdexcept>

#include "ui/pictures.h"

namespace cratory {

namespace {
constexpr QImage::Format kFormat = QImage::Format_RGB32;
}

std::optional<Sprite> SpriteFor(CellCode code) {
  switch (code) {
    case kOutside:
      return Sprite::Outside;
    case kWall:
      return Sprite::Wall;
    case kFloor:
      return Sprite::Floor;
    case kBoxOnFloor:
      return Sprite::Box;
    case kTarget:
      return Sprite::Target;
    case kBoxOnTarget:
      return Sprite::BoxOnTarget;
    default:
      break;
  }
  // A keeper on a target is drawn like a keeper on floor.
  int last = -1;
  // The code's offset from the first code of its keeper range indexes kKeeper, so code
  // kKeeperOnTargetFirst + 2 gives offset 2, KeeperLeft1.
  if (IsKeeperOnFloor(code)) last = code - kKeeperOnFloorFirst;
  if (IsKeeperOnTarget(code)) last = code - kKeeperOnTargetFirst;
  if (last < 0) return std::nullopt;
  static constexpr Sprite kKeeper[] = {
      Sprite::KeeperUp1,    Sprite::KeeperUp2,    Sprite::KeeperLeft1, Sprite::KeeperLeft2,
      Sprite::KeeperRight1, Sprite::KeeperRight2, Sprite::KeeperDown1, Sprite::KeeperDown2};
  return kKeeper[last];
}

const char* SpriteFile(Sprite sprite) {
  static constexpr const char* kFiles[kSpriteCount] = {
      "black",  "qiang",  "diban",  "ybox",   "rbox",   "boxok",  "pushu1",
      "pushu2", "pushl1", "pushl2", "pushr1", "pushr2", "pushd1", "pushd2"};
  // The enum value is the index, so kFiles must follow the Sprite enum's order.
  return kFiles[static_cast<int>(sprite)];
}

SpriteSet SpriteSet::Builtin() {
  SpriteSet set;
  for (int i = 0; i < kSpriteCount; ++i) {
    const QString path = QStringLiteral(":/images/%1.bmp").arg(SpriteFile(static_cast<Sprite>(i)));
    const QImage image = BuiltinImage(path);
    // DrawCell copies exactly 30 x 30 pixels, so a missing or wrong-sized picture is rejected
    // here.
    if (image.isNull() || image.width() != kCellPixels || image.height() != kCellPixels) {
      throw std::runtime_error("Damaged built-in picture " + path.toStdString());
    }
    set.images_[i] = image.convertToFormat(kFormat);
  }
  return set;
}

QImage MakeBoardPicture() {
  QImage board(kBoardWidth, kBoardHeight, kFormat);
  board.fill(Qt::black);
  return board;
}

void DrawCell(QImage& board, const SpriteSet& sprites, int row, int col, CellCode code) {
  const std::optional<Sprite> sprite = SpriteFor(code);
  if (!sprite) return;
  const QImage& src = sprites[*sprite];
  // Squares are 1-based, so row 2, col 3 starts at x = 60, y = 30.
  const int x = (col - 1) * kCellPixels;
  const int y = (row - 1) * kCellPixels;
  // Both pictures hold 32-bit pixels, so each sprite row is one plain copy.
  const qsizetype dstStride = board.bytesPerLine();
  const qsizetype srcStride = src.bytesPerLine();
  // Each RGB32 pixel is 4 bytes, so the column offset in bytes is x * 4.
  uchar* dst = board.bits() + y * dstStride + x * 4;
  const uchar* from = src.constBits();
  for (int line = 0; line < kCellPixels; ++line) {
    // The two images may pad their lines differently, so each advances by its own stride.
    std::memcpy(dst + line * dstStride, from + line * srcStride, kCellPixels * 4);
  }
}

void DrawBoard(QImage& board, const SpriteSet& sprites, const Board& cells) {
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) DrawCell(board, sprites, row, col, cells.At(row, col));
  }
}

}  // namespace cratory
