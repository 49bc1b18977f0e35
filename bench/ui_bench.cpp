// Speed of the window: drawing the whole board, and one key press from the
// event to the repainted board, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <cstring>

#include "bench/null_host.h"
#include "engine/game.h"
#include "environment/app_dir.h"
#include "environment/settings.h"
#include "ui/form_main.h"
#include "ui/sprites.h"

namespace cratory {
namespace {

class SilentSound final : public SoundOutput {
 public:
  void Play(Cue) override {}
};

Board Level1Board() {
  NullHost host;
  Game game(host, host);
  game.LoadLevel(1);
  return game.State().board;
}

void BM_DrawBoard(benchmark::State& state) {
  const SpriteSet sprites = SpriteSet::Builtin();
  QImage picture = MakeBoardPicture();
  const Board board = Level1Board();
  for (auto _ : state) {
    DrawBoard(picture, sprites, board);
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_DrawBoard);

// The same copies through QPainter with a sprite in another pixel format: what
// the plain row copies save.
void BM_DrawBoardPainterMismatchedFormat(benchmark::State& state) {
  const SpriteSet sprites = SpriteSet::Builtin();
  QImage picture = MakeBoardPicture();
  std::vector<QImage> rgb888;
  rgb888.reserve(kSpriteCount);
  for (int i = 0; i < kSpriteCount; ++i) {
    rgb888.push_back(sprites[static_cast<Sprite>(i)].convertToFormat(QImage::Format_RGB888));
  }
  const Board board = Level1Board();
  for (auto _ : state) {
    QPainter painter(&picture);
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        const auto sprite = SpriteFor(board.At(row, col));
        if (sprite) {
          painter.drawImage((col - 1) * 30, (row - 1) * 30, rgb888[static_cast<int>(*sprite)]);
        }
      }
    }
  }
}
BENCHMARK(BM_DrawBoardPainterMismatchedFormat);

// Floors for DrawBoard: 224 squares copied row by row with nothing looked up,
// and the same squares drawn the plain Qt way, through QPainter from sprites
// in the picture's own format.
void BM_FloorRowCopy(benchmark::State& state) {
  const SpriteSet sprites = SpriteSet::Builtin();
  QImage picture = MakeBoardPicture();
  const qsizetype stride = picture.bytesPerLine();
  for (auto _ : state) {
    uchar* bits = picture.bits();
    for (int square = 0; square < kRows * kCols; ++square) {
      const QImage& sprite = sprites[static_cast<Sprite>(square % kSpriteCount)];
      uchar* dst = bits + qsizetype{square / kCols} * kCellPixels * stride +
                   qsizetype{square % kCols} * kCellPixels * 4;
      for (int line = 0; line < kCellPixels; ++line) {
        std::memcpy(dst + line * stride, sprite.constScanLine(line), std::size_t{kCellPixels} * 4);
      }
    }
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_FloorRowCopy);

void BM_FloorPainter(benchmark::State& state) {
  const SpriteSet sprites = SpriteSet::Builtin();
  QImage picture = MakeBoardPicture();
  for (auto _ : state) {
    QPainter painter(&picture);
    for (int square = 0; square < kRows * kCols; ++square) {
      painter.drawImage((square % kCols) * kCellPixels, (square / kCols) * kCellPixels,
                        sprites[static_cast<Sprite>(square % kSpriteCount)]);
    }
  }
}
BENCHMARK(BM_FloorPainter);

void BM_KeyPressToRedraw(benchmark::State& state) {
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  SilentSound sound;
  Settings settings(CurrentAppDir());
  TFormMain form(settings, sound);
  form.show();
  QApplication::processEvents();
  QWidget* board = form.findChild<QWidget*>("bkground");
  bool up = true;
  for (auto _ : state) {
    // Up and down between two floor squares: every press moves and redraws.
    QKeyEvent press(QEvent::KeyPress, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    board->repaint();
    up = !up;
  }
  QDir::setCurrent(QDir::tempPath());
}
BENCHMARK(BM_KeyPressToRedraw);

}  // namespace
}  // namespace cratory

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
