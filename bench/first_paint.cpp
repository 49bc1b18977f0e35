// Starts either the game's main window or an empty window and ends the process
// as soon as it has painted for the first time: timed from outside, the two
// give the game's own start-up cost.
//   first_paint game|empty
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>

#include "environment/app_dir.h"
#include "environment/settings.h"
#include "ui/form_main.h"

namespace {

class QuitOnPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }
};

class SilentSound final : public cratory::SoundOutput {
 public:
  void Play(cratory::Cue) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QuitOnPaint quit;
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  if (argc > 1 && std::strcmp(argv[1], "game") == 0) {
    SilentSound sound;
    cratory::Settings settings(cratory::CurrentAppDir());
    cratory::TFormMain form(settings, sound);
    form.findChild<QWidget*>("bkground")->installEventFilter(&quit);
    form.show();
    return app.exec();
  }
  QWidget empty;
  empty.resize(480, 533);
  empty.installEventFilter(&quit);
  empty.show();
  return app.exec();
}
