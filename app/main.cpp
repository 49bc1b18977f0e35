// The program's entry: the application, the main window, the message loop.

#include <QApplication>
#include <exception>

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
  Application app(argc, argv);
  app.setQuitOnLastWindowClosed(true);
  cratory::TFormMain form;
  form.show();
  return app.exec();
}
