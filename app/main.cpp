// The program's entry and the one place that wires the game together: the
// application, the settings file and the sound output from the environment,
// and the main window that holds the game.

#include <malloc.h>

#include <QApplication>

#include "environment/app_dir.h"
#include "environment/settings.h"
#include "environment/sound.h"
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

}  // namespace

int main(int argc, char** argv) {
  // Every thread allocates from the one heap. Left alone, each new thread
  // (the sound thread and Qt's own) would get a heap of its own at its first
  // allocation, pages the game pays for at start to hold a few blocks; none of
  // them allocates often enough to wait on another.
  mallopt(M_ARENA_MAX, 1);
  Application app(argc, argv);
  app.setQuitOnLastWindowClosed(true);
  cratory::PrepareApplication();
  // The game's folder is the current directory at start: the settings file
  // and the sounds are found there for the whole run.
  const std::string appDir = cratory::CurrentAppDir();
  cratory::Settings settings(appDir);
  // The output calls back from its own thread; the beep belongs to this one.
  const std::unique_ptr<cratory::SoundOutput> sound = cratory::MakeSoundOutput([] {
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
  });
  cratory::TFormMain form(appDir, settings, *sound);
  form.show();
  return app.exec();
}
