#include "ui/form_about.h"

#include <QDesktopServices>
#include <QMouseEvent>

#include "environment/version.h"
#include "ui/fonts.h"

namespace cratory {

namespace {
const QColor kUnvisited(60, 60, 120);
const QColor kVisited(130, 95, 70);
}  // namespace

UrlLabel::UrlLabel(const QString& caption, const QUrl& link, QWidget* parent)
    : QLabel(caption, parent), link_(link) {
  QFont font = UiFont("Verdana", 11);
  font.setUnderline(true);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  SetColour(kUnvisited);
  adjustSize();
}

void UrlLabel::SetColour(const QColor& colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (QDesktopServices::openUrl(link_)) {
      visited_ = true;
      SetColour(kVisited);
    }
  }
  QLabel::mouseReleaseEvent(event);
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle("关于");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(UiFont("Arial", 12));
  setFixedSize(357, 210);
  AddLinks();
  AddTitle();
  AddCloseButton();
}

void TFormAbout::AddLinks() {
  Label5 = new QLabel("主页:", this);
  Label5->setObjectName("Label5");
  Label5->adjustSize();
  Label5->move(96 - Label5->width(), 114);  // right-aligned, ending at x = 96

  RzURLLabel4 = new UrlLabel(kHomePage, QUrl(kHomePage), this);
  RzURLLabel4->setObjectName("RzURLLabel4");
  RzURLLabel4->move(101, 113);

  Label6 = new QLabel("邮件:", this);
  Label6->setObjectName("Label6");
  Label6->setGeometry(8, 138, 88, 13);
  Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  RzURLLabel1 = new UrlLabel(kMailAddress, QUrl(QString("mailto:") + kMailAddress), this);
  RzURLLabel1->setObjectName("RzURLLabel1");
  RzURLLabel1->move(100, 137);
}

void TFormAbout::AddTitle() {
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap(":/images/mainicon.png"));
  Image1->setGeometry(151, 16, 32, 32);

  Label1 = new QLabel("Cratory", this);
  Label1->setObjectName("Label1");
  Label1->setFont(UiFont("Arial", 13, true));
  Label1->adjustSize();
  Label1->move(72, 66);

  // The version goes in as the window opens.
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setFont(UiFont("Arial", 12, true));
  QPalette blue = Label2->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label2->setPalette(blue);
  Label2->setText(QString::fromStdString(StampVersion("(Ver $V$)", kVersionText)));
  Label2->adjustSize();
  Label2->move(127, 90);
}

void TFormAbout::AddCloseButton() {
  Button1 = new QPushButton("关闭", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(264, 168, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  Button1->setFocus();
}

void TFormAbout::Button1Click() {
  close();
}

}  // namespace cratory
