#include "ui/application.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

namespace cratory {

namespace {

// The name of the installed desktop entry, without ".desktop".
constexpr const char* kDesktopFileName = "cratory";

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

}  // namespace

bool InstallQtTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(InterfaceLocale(), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

void PrepareApplication(QApplication& app) {
  QGuiApplication::setDesktopFileName(kDesktopFileName);
  InstallQtTranslation(app);
  QApplication::setStyle(new GameStyle(QApplication::style()->name()));
}

}  // namespace cratory
