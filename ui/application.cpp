#include "ui/application.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

namespace cratory {

namespace {

// Every text of the game is Chinese, whatever the system's language.
QLocale InterfaceLocale() {
  return QLocale(QLocale::Chinese, QLocale::China);
}

// The platform's style in all but one thing. The tool bar always fits the
// window, whose size is fixed, so its extension button never shows; yet the
// bar asks for that button's standard icon as it is built, and reading it
// loads every installed image plugin (see BuiltinImage). Here it has none.
class GameStyle final : public QProxyStyle {
 public:
  explicit GameStyle(const QString& base) : QProxyStyle(base) {}

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return {};
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

// A screen reader asks for Qt's names of actions and roles from the moment it
// starts reading the game.
class TranslateForScreenReaders final : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (active) UseQtTranslation();
  }
};

}  // namespace

bool UseQtTranslation() {
  static const bool installed = [] {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(InterfaceLocale(), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return false;
    }
    return QCoreApplication::installTranslator(translator);
  }();
  return installed;
}

void PrepareApplication() {
  QGuiApplication::setDesktopFileName(kAppId);
  static TranslateForScreenReaders screenReaders;
  QAccessible::installActivationObserver(&screenReaders);
  if (QAccessible::isActive()) UseQtTranslation();
  QApplication::setStyle(new GameStyle(QApplication::style()->name()));
}

}  // namespace cratory
