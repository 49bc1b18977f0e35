#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "engine/game_state.h"
#include "ui/sprites.h"

namespace cratory {

// The board picture: the one 480 x 420 image all drawing goes into, shown
// as it is.
class BoardView final : public QWidget {
 public:
  explicit BoardView(QWidget* parent);

  // Redraws every square from the board and shows the result.
  void Draw(const Board& board);

  // What the last key did, for those who listen (see board_accessible.h);
  // a redraw clears it.
  void Tell(const QString& report);

  // Runs once, just after the first frame is on screen.
  void AfterFirstFrame(std::function<void()> run) { afterFirstFrame_ = std::move(run); }

  const QImage& Picture() const { return picture_; }
  // The board last drawn, and the last key's report.
  const Board& Cells() const { return board_; }
  const QString& Report() const { return report_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  SpriteSet sprites_;
  QImage picture_;
  Board board_;
  QString report_;
  std::function<void()> afterFirstFrame_;
};

}  // namespace cratory
