/*
 * Builds the Help dialog from two fixed tables. The constructor fixes the size, then adds the
 * icon, the placed texts with the title, and finally the legend. In the legend, each board sprite
 * is shown as a picture with its caption beside it. Object names come from the tables' indexes, so
 * the text labels and the legend captions never share a name.
 */
#include "ui/form_help.h"

#include <QPixmap>

#include "ui/application.h"
#include "ui/fonts.h"
#include "ui/pictures.h"
#include "ui/sprites.h"

namespace cratory {

TFormHelp::TFormHelp(QWidget* parent) : QDialog(parent) {
  UseQtTranslation();
  setObjectName("FormHelp");
  setWindowTitle("帮助");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(UiFont("Arial", 11));
  setFixedSize(419, 428);
  AddIcon();
  AddTexts();
  AddLegend();
}

void TFormHelp::AddIcon() {
  auto* icon = new QLabel(this);
  icon->setObjectName("Image1");
  icon->setPixmap(QPixmap::fromImage(BuiltinImage(":/images/mainicon.png")));
  icon->setGeometry(23, 8, 32, 32);
  icon->setAccessibleName("Cratory");
}

void TFormHelp::AddTexts() {
  // Headings are bold at 12 pixels, one pixel larger than the window's Arial 11.
  const QFont heading = UiFont("Arial", 12, true);
  struct Text {
    int index, x, y;
    const char* text;
    bool isHeading;
  };
  // The indexes run out of order and skip 7 to 12, which the legend's captions take as their index
  // plus 5; with Label1 for the title, this gives unique names from Label1 to Label15.
  const Text texts[] = {
      {2, 22, 50, "目标:", true},
      {5, 54, 66, "将所有的箱子推到标记的位置。", false},
      {3, 22, 82, "玩法:", true},
      {6, 54, 98, "用箭头键推动箱子到正确位置。", false},
      {4, 22, 122, "图例:", true},
      {14, 30, 365, "注意:", true},
      {13, 57, 381, "(1)一旦箱子被移动到角落，则游戏无法完成。 ", false},
      {15, 57, 402, "(2)玩家不可同时推动两个或以上的箱子。", false},
  };
  for (const Text& t : texts) {
    auto* label = new QLabel(QString::fromUtf8(t.text), this);
    label->setObjectName(QStringLiteral("Label%1").arg(t.index));
    if (t.isHeading) label->setFont(heading);
    // Sized after the heading font is set, so bold text is not clipped.
    label->adjustSize();
    label->move(t.x, t.y);
  }

  auto* title = new QLabel("Cratory", this);
  title->setObjectName("Label1");
  title->setFont(UiFont("Arial", 13, true));
  title->adjustSize();
  title->move(64, 18);
}

// The legend shows the very pictures the board is drawn with, each with its
// text 8 pixels lower beside it; a screen reader names the picture by it.
void TFormHelp::AddLegend() {
  struct Legend {
    int index, y;
    Sprite sprite;
    const char* text;
  };
  // The y values place the pictures down the window, from 138 to 329, between the legend heading
  // at 122 and the note heading at 365.
  const Legend legend[] = {{2, 138, Sprite::Outside, "墙的外面"},
                           {3, 173, Sprite::Target, "放箱子的正确位置"},
                           {4, 210, Sprite::Wall, "墙"},
                           {5, 248, Sprite::Floor, "地板"},
                           {6, 289, Sprite::BoxOnTarget, "箱子放到正确位置后的提示"},
                           {7, 329, Sprite::Box, "箱子放错位置后的提示"}};
  for (const Legend& l : legend) {
    const QString text = QString::fromUtf8(l.text);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image%1").arg(l.index));
    // SpriteFile names the file for each sprite, so the legend loads the same bitmaps the board is
    // drawn with.
    image->setPixmap(QPixmap::fromImage(
        BuiltinImage(QStringLiteral(":/images/%1.bmp").arg(SpriteFile(l.sprite)))));
    image->setGeometry(54, l.y, 30, 30);
    image->setAccessibleName(text);
    auto* label = new QLabel(text, this);
    // For example, index 2 names the picture Image2 and its caption Label7.
    label->setObjectName(QStringLiteral("Label%1").arg(l.index + 5));
    label->adjustSize();
    label->move(102, l.y + 8);
  }
}

}  // namespace cratory
