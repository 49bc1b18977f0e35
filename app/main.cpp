// The program's entry and the one place that wires the game together: the
// application, the settings file and the sound output from the environment,
// and the main window that holds the game.

#include <malloc.h>

#include <QApplication>
#include <cstdio>
#include <exception>
#include <vector>

#include "app/command_line.h"
#include "environment/app_dir.h"
#include "environment/settings.h"
#include "environment/sound/server_sound.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/form_main.h"

namespace {

// The last line of defence: an error that escaped a handler is reported and
// the program goes on with the next event.
class Application final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    bool result = false;
    cratory::RunHandler(activeWindow(), [&] { result = QApplication::notify(receiver, event); });
    return result;
  }
};

// The arguments Qt is given: the program's own, after the X11 instance name.
// On X11 a desktop matches a window to its menu entry by the window's class
// (StartupWMClass), and Qt takes the instance half of it from the program
// file's name unless told; the desktop's id is the name the entry has
// everywhere else. An -name of the caller's own comes later and wins.
std::vector<char*> QtArguments(int argc, char** argv) {
  static char nameOption[] = "-name";
  static char instance[] = CRATORY_APP_ID;
  std::vector<char*> arguments{argv[0], nameOption, instance};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  arguments.push_back(nullptr);
  return arguments;
}

// A game started from the menu has no terminal: what stops its start is told
// in the error report's box as well as on the error output.
int ReportStartFailure(const std::string& why) {
  std::fprintf(stderr, "cratory: %s\n", why.c_str());
  cratory::ShowErrorReport(nullptr, why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything of Qt starts, with or without a display.
  const cratory::StartOptions options = cratory::ReadStartOptions(argc, argv);
  if (options.request == cratory::StartRequest::kHelp) {
    std::fputs(cratory::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.request == cratory::StartRequest::kVersion) {
    std::fputs(cratory::VersionLine().c_str(), stdout);
    return 0;
  }
  if (const std::string missing = cratory::MissingDisplay(argc, argv); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }

  // Every thread allocates from the one heap. Left alone, each new thread
  // (the sound thread and Qt's own) would get a heap of its own at its first
  // allocation, pages the game pays for at start to hold a few blocks; none of
  // them allocates often enough to wait on another.
  mallopt(M_ARENA_MAX, 1);
  std::vector<char*> qtArguments = QtArguments(argc, argv);
  int qtArgc = static_cast<int>(qtArguments.size()) - 1;
  cratory::BeginPlatformWatch();
  Application app(qtArgc, qtArguments.data());
  cratory::EndPlatformWatch();
  app.setQuitOnLastWindowClosed(true);
  cratory::PrepareApplication();
  if (options.request == cratory::StartRequest::kShowStartFailure) {
    // The launcher has said it on the error output already.
    cratory::ShowErrorReport(nullptr, options.failure);
    return 1;
  }
  try {
    // The game's folder is the current directory at start: the settings file
    // and the sounds are found there for the whole run.
    const std::string appDir = cratory::CurrentAppDir();
    cratory::Settings settings(appDir);
    // The cues are the wave files in the folder sound. The output calls back
    // from its own thread; the beep belongs to this one.
    cratory::ServerSound sound(cratory::AppPath(appDir, "sound"), [] {
      QMetaObject::invokeMethod(
          qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    });
    cratory::TFormMain form(settings, sound);
    form.show();
    return app.exec();
  } catch (const std::exception& e) {
    return ReportStartFailure(e.what());
  }
}
