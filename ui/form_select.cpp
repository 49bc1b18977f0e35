#include "ui/form_select.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/application.h"
#include "ui/fonts.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace cratory {

namespace {

constexpr int kMin = 1;
constexpr int kMax = 100;

// The number in a typed entry pulled into range; empty or unreadable gives the minimum.
int PullIntoRange(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || std::isnan(value)) return kMin;
  const double nearest = std::round(value);
  return static_cast<int>(std::clamp(nearest, double{kMin}, double{kMax}));
}

// Qt puts the application's name into an empty title on its way to the
// window system. On X11 the window's name is written back empty; Qt writes
// it again only when the title changes, which it never does here.
void KeepTitleEmpty(WId window) {
#if QT_CONFIG(xcb)
  // Other platforms (offscreen among them) may answer to X11 without a
  // connection to one.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  auto atom = [&](const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
  };
  const auto id = static_cast<xcb_window_t>(window);
  const xcb_atom_t netName = atom("_NET_WM_NAME");
  const xcb_atom_t utf8 = atom("UTF8_STRING");
  if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, nullptr);
  xcb_flush(connection);
#else
  (void)window;
#endif
}

// Empties the title of the window it watches when that is shown: its native
// window exists by then and is not yet mapped, so the window manager never
// shows a name. (Asking for the native window any earlier would make the
// main window's parts native windows too.)
class EmptyTitle final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget && widget->windowHandle()) {
      KeepTitleEmpty(widget->windowHandle()->winId());
    }
    return false;
  }
};

}  // namespace

LevelSpinEdit::LevelSpinEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(kMin, kMax);
  setSingleStep(1);  // Page Up/Down and Ctrl with the wheel step ten times this
  setValue(1);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  setKeyboardTracking(false);
}

QValidator::State LevelSpinEdit::validate(QString& input, int&) const {
  static const QRegularExpression allowed("^[+-]?[0-9]*$");
  if (!allowed.match(input).hasMatch()) return QValidator::Invalid;
  bool ok = false;
  const int value = input.toInt(&ok);
  if (ok && value >= kMin && value <= kMax) return QValidator::Acceptable;
  return QValidator::Intermediate;
}

void LevelSpinEdit::fixup(QString& input) const {
  input = QString::number(PullIntoRange(input));
}

int LevelSpinEdit::valueFromText(const QString& text) const {
  return PullIntoRange(text);
}

TFormSelect::TFormSelect(QWidget* parent) : QDialog(parent) {
  UseQtTranslation();
  setObjectName("FormSelect");
  setWindowTitle(QString());
  // The window has no caption; a screen reader names it after its command.
  setAccessibleName("选关");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFont(UiFont("Arial", 11));
  setFixedSize(202, 72);

  Button1 = new QPushButton("选择", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(112, 27, 64, 25);
  Button1->setDefault(true);
  Button1->setAutoDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  SPLevel = new LevelSpinEdit(this);
  SPLevel->setObjectName("SPLevel");
  SPLevel->setGeometry(24, 29, 68, 22);

  Label1 = new QLabel("选择从第几关开始玩(1~100):", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(24, 8, 149, 14);
  Label1->setBuddy(SPLevel);  // names the field for screen readers

  // The button comes first, so Enter confirms the level shown at once.
  setTabOrder(Button1, SPLevel);
  Button1->setFocus();
  installEventFilter(new EmptyTitle(this));
}

void TFormSelect::SetLevel(int levelNo) {
  SPLevel->setValue(levelNo);
}

int TFormSelect::Level() const {
  return SPLevel->value();
}

void TFormSelect::Button1Click() {
  // Leaving the field pulls a typed number into range before it is read.
  SPLevel->interpretText();
  accept();
}

}  // namespace cratory
