#include "ui/board_view.h"

#include <QAccessible>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <utility>

#include "ui/board_accessible.h"

namespace cratory {

BoardView::BoardView(QWidget* parent)
    : QWidget(parent), sprites_(SpriteSet::Builtin()), picture_(MakeBoardPicture()) {
  [[maybe_unused]] static const bool once = (QAccessible::installFactory(BoardAccessibleFor), true);
  setFixedSize(kBoardWidth, kBoardHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardView::Draw(const Board& board) {
  DrawBoard(picture_, sprites_, board);
  update();
  report_.clear();
  if (!QAccessible::isActive()) {
    board_ = board;
    return;
  }
  const Board before = std::exchange(board_, board);
  AnnounceRedraw(this, before);
}

void BoardView::Tell(const QString& report) {
  report_ = report;
  if (QAccessible::isActive()) AnnounceReport(this);
}

bool BoardView::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && QAccessible::isActive()) {
    AnnounceWindowActive(this);
  }
  return QWidget::event(event);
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
