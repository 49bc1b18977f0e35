#include "ui/application.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace cratory {

namespace {

// The name of the installed desktop entry, without ".desktop".
constexpr const char* kDesktopFileName = "cratory";

// Every text of the game is Chinese, whatever the system's language.
QLocale InterfaceLocale() {
  return QLocale(QLocale::Chinese, QLocale::China);
}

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
}

}  // namespace cratory
