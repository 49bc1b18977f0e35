/*
 * Builds the About dialog and the link label it uses. A UrlLabel keeps its address and opens it
 * through the desktop on a left-button release inside it, on Return or Enter, or on a screen
 * reader's press action; only a successful open turns it to the visited colour. Its accessible
 * interface comes from a factory that the first UrlLabel installs before it sets its caption.
 * TFormAbout sizes itself, then adds the links, title and close button in that order, since the
 * close button's tab order refers to both links.
 */
#include "ui/form_about.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "environment/version.h"
#include "ui/application.h"
#include "ui/fonts.h"
#include "ui/pictures.h"

namespace cratory {

namespace {

// Nothing ever sets a link back from kVisited to kUnvisited once Open has succeeded.
const QColor kUnvisited(60, 60, 120);
const QColor kVisited(130, 95, 70);

// A link to screen readers: named by its caption, its address as its value,
// and pressing it opens the address.
class UrlLabelAccessible final : public QAccessibleWidget {
 public:
  explicit UrlLabelAccessible(UrlLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}
  // The caption stands in as the name only while no accessible name has been set; the value is
  // always the full address.
  QString text(QAccessible::Text t) const override {
    const auto* link = static_cast<const UrlLabel*>(widget());
    if (t == QAccessible::Name && link->accessibleName().isEmpty()) return link->text();
    if (t == QAccessible::Value) return link->Link().toString();
    return QAccessibleWidget::text(t);
  }
  // The press action is listed first, ahead of the base class's actions.
  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }
  // A press from a screen reader goes through Open, as a click does, so it also marks the link
  // visited.
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      static_cast<UrlLabel*>(widget())->Open();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == pressAction() ? QStringList("Return") : QStringList();
  }
};

// Qt asks the factory about every object; returning null for anything that is not a UrlLabel
// leaves those objects to the other factories and the defaults.
QAccessibleInterface* UrlLabelAccessibleFor(const QString&, QObject* object) {
  auto* link = dynamic_cast<UrlLabel*>(object);
  return link ? new UrlLabelAccessible(link) : nullptr;
}

}  // namespace

UrlLabel::UrlLabel(const QString& caption, const QUrl& link, QWidget* parent)
    : QLabel(parent), link_(link) {
  // The caption goes in only now: while a screen reader listens, setting it
  // makes Qt fetch and keep the label's accessible interface, which has to be
  // the link's.
  [[maybe_unused]] static const bool once =
      (QAccessible::installFactory(UrlLabelAccessibleFor), true);
  setText(caption);
  // Tab reaches the link, but a click does not give it the focus.
  setFocusPolicy(Qt::TabFocus);
  QFont font = UiFont("Verdana", 11);
  font.setUnderline(true);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  SetColour(kUnvisited);
  // Sizes the label to its caption in the underlined font, so the dialog only has to move it.
  adjustSize();
}

void UrlLabel::SetColour(const QColor& colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
}

void UrlLabel::Open() {
  // openUrl reports failure, so a link that could not be opened keeps its unvisited colour.
  if (QDesktopServices::openUrl(link_)) {
    visited_ = true;
    SetColour(kVisited);
  }
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Pressing and then releasing outside the label opens nothing; the base class still gets every
  // release.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
  QLabel::mouseReleaseEvent(event);
}

void UrlLabel::keyPressEvent(QKeyEvent* event) {
  // Taken here, so the window's default button does not close it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Open();
    event->accept();
    return;
  }
  // Every other key, Tab among them, keeps QLabel's handling.
  QLabel::keyPressEvent(event);
}

// The label's own painting comes first, and the focus frame is drawn over it inside the contents
// rectangle.
void UrlLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = contentsRect();
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  UseQtTranslation();
  setObjectName("FormAbout");
  setWindowTitle("关于");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(UiFont("Arial", 12));
  setFixedSize(357, 210);
  // The close button comes last because its tab order needs both links to exist.
  AddLinks();
  AddTitle();
  AddCloseButton();
}

void TFormAbout::AddLinks() {
  Label5 = new QLabel("主页:", this);
  Label5->setObjectName("Label5");
  Label5->adjustSize();
  // For example, a caption 30 pixels wide is placed at x = 66.
  Label5->move(96 - Label5->width(), 114);  // right-aligned, ending at x = 96

  RzURLLabel4 = new UrlLabel(kHomePage, QUrl(kHomePage), this);
  RzURLLabel4->setObjectName("RzURLLabel4");
  RzURLLabel4->move(101, 113);

  Label6 = new QLabel("邮件:", this);
  Label6->setObjectName("Label6");
  // A fixed box from x = 8, 88 pixels wide, with right-aligned text, so this caption also ends at
  // x = 96 like the one above.
  Label6->setGeometry(8, 138, 88, 13);
  Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The caption shows the bare address, and the mailto: prefix lets the desktop pick a mail
  // program.
  RzURLLabel1 = new UrlLabel(kMailAddress, QUrl(QString("mailto:") + kMailAddress), this);
  RzURLLabel1->setObjectName("RzURLLabel1");
  RzURLLabel1->move(100, 137);
  // Each caption labels its link for screen readers.
  Label5->setBuddy(RzURLLabel4);
  Label6->setBuddy(RzURLLabel1);
}

void TFormAbout::AddTitle() {
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap::fromImage(BuiltinImage(":/images/mainicon.png")));
  Image1->setGeometry(151, 16, 32, 32);
  Image1->setAccessibleName("Cratory");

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
  // Sized only after the text is set, so the label fits the full version string.
  Label2->adjustSize();
  Label2->move(127, 90);
}

void TFormAbout::AddCloseButton() {
  Button1 = new QPushButton("关闭", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(264, 168, 75, 25);
  // Enter presses this button unless a link has the focus, since a link takes Enter itself.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  Button1->setFocus();
  // The close button first, then the links, as they stand on the window.
  setTabOrder(Button1, RzURLLabel4);
  setTabOrder(RzURLLabel4, RzURLLabel1);
}

void TFormAbout::Button1Click() {
  close();
}

}  // namespace cratory
