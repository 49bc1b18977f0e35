#include "ui/board_view.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <utility>

namespace cratory {

namespace {

// Screen readers pass over a plain widget; the board is a picture to them,
// named and described by the window that shows it.
QAccessibleInterface* BoardAccessible(const QString&, QObject* object) {
  auto* board = dynamic_cast<BoardView*>(object);
  return board ? new QAccessibleWidget(board, QAccessible::Graphic) : nullptr;
}

}  // namespace

BoardView::BoardView(QWidget* parent)
    : QWidget(parent), sprites_(SpriteSet::Builtin()), picture_(MakeBoardPicture()) {
  [[maybe_unused]] static const bool once = (QAccessible::installFactory(BoardAccessible), true);
  setFixedSize(kBoardWidth, kBoardHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardView::Draw(const Board& board) {
  DrawBoard(picture_, sprites_, board);
  update();
}

void BoardView::paintEvent(QPaintEvent*) {
  // Posted, so it runs once this frame has gone to the screen.
  if (afterFirstFrame_) QTimer::singleShot(0, this, std::exchange(afterFirstFrame_, nullptr));
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  const int whole = static_cast<int>(std::ceil(ratio - 1e-6));
  if (whole <= 1 || qFuzzyCompare(ratio, qreal(whole))) {
    // At a whole factor each pixel of the art becomes a crisp square block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), picture_);
    return;
  }
  // Between whole factors the art is first enlarged in whole blocks to the
  // next factor up and then reduced smoothly to fill the board's area: only
  // the edges between pixels of the art are blended, and by at most one
  // screen pixel, where plain sampling would make squares of uneven sizes.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(rect(), picture_.scaled(picture_.size() * whole, Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation));
}

}  // namespace cratory
