#pragma once

#include <QDialog>
#include <QLabel>
#include <array>

namespace cratory {

class SpriteSet;

class TFormHelp final : public QDialog {
 public:
  explicit TFormHelp(QWidget* parent);

  QLabel* Image1 = nullptr;
  // Label1 to Label15 at [1] to [15]; Image2 to Image7 at [2] to [7].
  std::array<QLabel*, 16> Label{};
  std::array<QLabel*, 8> Image{};
};

}  // namespace cratory
