#pragma once

#include <QImage>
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

  // Runs once, just after the first frame is on screen.
  void AfterFirstFrame(std::function<void()> run) { afterFirstFrame_ = std::move(run); }

  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SpriteSet sprites_;
  QImage picture_;
  std::function<void()> afterFirstFrame_;
};

}  // namespace cratory
