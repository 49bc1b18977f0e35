#include "ui/form_help.h"

#include <QPixmap>

#include "ui/fonts.h"

namespace cratory {

TFormHelp::TFormHelp(QWidget* parent) : QDialog(parent) {
  setObjectName("FormHelp");
  setWindowTitle("帮助");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(UiFont("Arial", 11));
  setFixedSize(419, 428);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap(":/images/mainicon.png"));
  Image1->setGeometry(23, 8, 32, 32);
  Image[1] = Image1;

  const QFont heading = UiFont("Arial", 12, true);
  struct Text {
    int index, x, y;
    const char* text;
    bool isHeading;
  };
  const Text texts[] = {
      {2, 22, 50, "目标:", true},
      {5, 54, 66, "将所有的箱子推到标记的位置。", false},
      {3, 22, 82, "玩法:", true},
      {6, 54, 98, "用箭头键推动箱子到正确位置。", false},
      {4, 22, 122, "图例:", true},
      {7, 102, 146, "墙的外面", false},
      {8, 102, 181, "放箱子的正确位置", false},
      {9, 102, 218, "墙", false},
      {10, 102, 256, "地板", false},
      {11, 102, 297, "箱子放到正确位置后的提示", false},
      {12, 102, 337, "箱子放错位置后的提示", false},
      {14, 30, 365, "注意:", true},
      {13, 57, 381, "(1)一旦箱子被移动到角落，则游戏无法完成。 ", false},
      {15, 57, 402, "(2)玩家不可同时推动两个或以上的箱子。", false},
  };
  for (const Text& t : texts) {
    auto* label = new QLabel(QString::fromUtf8(t.text), this);
    label->setObjectName(QStringLiteral("Label%1").arg(t.index));
    if (t.isHeading) label->setFont(heading);
    label->adjustSize();
    label->move(t.x, t.y);
    Label[t.index] = label;
  }

  auto* title = new QLabel("Cratory", this);
  title->setObjectName("Label1");
  title->setFont(UiFont("Arial", 13, true));
  title->adjustSize();
  title->move(64, 18);
  Label[1] = title;

  // The legend shows the very pictures the board is drawn with.
  struct Legend {
    int index, y;
    const char* sprite;
  };
  const Legend legend[] = {{2, 138, "black"}, {3, 173, "boxok"}, {4, 210, "qiang"},
                           {5, 248, "diban"}, {6, 289, "rbox"},  {7, 329, "ybox"}};
  for (const Legend& l : legend) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image%1").arg(l.index));
    image->setPixmap(QPixmap(QStringLiteral(":/images/%1.bmp").arg(l.sprite)));
    image->setGeometry(54, l.y, 30, 30);
    Image[l.index] = image;
  }
}

}  // namespace cratory
