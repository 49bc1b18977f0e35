#pragma once

#include <QDialog>
#include <QLabel>

namespace cratory {

// The Help window: the icon (Image1) and title (Label1), the texts Label2 to
// Label15, and the legend pictures Image2 to Image7, the board's own sprites.
class TFormHelp final : public QDialog {
 public:
  explicit TFormHelp(QWidget* parent);

 private:
  void AddIcon();
  void AddTexts();
  void AddLegend();
};

}  // namespace cratory
