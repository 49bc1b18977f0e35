// What the window tests share: a fixture that builds the main window as the
// program's entry builds it, in a fresh folder of its own for each test, and
// the helpers that drive and read the windows.
#pragma once

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "environment/settings.h"
#include "environment/sound/sound_output.h"
#include "ui/board_view.h"
#include "ui/form_about.h"
#include "ui/form_main.h"

namespace cratory::test {

// A sound output that notes the name of each cue it is asked to play.
class RecordingSound final : public SoundOutput {
 public:
  explicit RecordingSound(QStringList* played) : played_(played) {}
  void Play(Cue cue) override;
  std::function<void()> onPlay;  // runs as each cue starts

 private:
  QStringList* played_;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Acts on modal windows as they open: each action handles the next one.
class ModalScript final : public QObject {
 public:
  using Action = std::function<void(QWidget*)>;
  ModalScript();
  // A window the script did not ask for (an error box after the last one it
  // expected, say) is closed so the test goes on, and fails the test.
  ~ModalScript() override;
  void Then(Action action) { actions_.push_back(std::move(action)); }
  bool Done() const { return actions_.empty(); }

 private:
  void Poll();
  QTimer timer_;
  std::deque<Action> actions_;
  QPointer<QWidget> last_;
  QStringList unexpected_;
};

struct Box {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads a message box and closes it with Enter (or the key given).
ModalScript::Action CloseBox(Box* seen, const std::function<void()>& whileOpen = {},
                             Qt::Key key = Qt::Key_Return);

// The version the build stamps into the captions.
QString BuildVersion();

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& content);

// A sprite of the game as the board draws it.
QImage SpriteImage(const char* name);

// Whether an image plugin of Qt's is loaded into this process.
bool ImagePluginLoaded();

// The 30 x 30 square of the board picture at a row and column counted from 1.
QImage Square(const QImage& board, int row, int col);

// Keys as the level tool writes them (l, u, r, d in either case; anything
// else a key the game refuses), pressed on the window.
void Keys(QWidget* w, const char* keys);

// Runs one test function of this program again, as an unprivileged user, and
// gives its exit status (0 when it passed).
int RunAsPlayer(const char* testFunction);

// A window's part by its object name; a missing part ends the run, as no
// check could go on without it.
[[noreturn]] void NoSuchChild(const char* className, const QString& name);
template <class T = QWidget>
T* Child(const QObject* root, const QString& name) {
  T* child = root->findChild<T*>(name);
  if (!child) NoSuchChild(T::staticMetaObject.className(), name);
  return child;
}

QToolButton* Tool(const QObject* form, const char* name);
BoardView* BoardOf(const QObject* form);
UrlLabel* Link(const QObject* about, const char* name);

// Accessibility switched on, as an assistive tool switches it on, for as
// long as this lives; then Qt builds each part's interface as soon as the
// part changes.
class ScreenReader {
 public:
  ScreenReader();
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;
  // What a screen reader is told a part is called.
  QString Name(QObject* part) const;
};

// The fixture: each test function runs in a new temporary folder, the
// current directory, as the game's folder.
class WindowTest : public QObject {
  Q_OBJECT

 protected:
  QString Ini() const { return dir_->filePath("Cratory.ini"); }
  // Wired as the program's entry wires it, in the current directory, and shown.
  std::unique_ptr<TFormMain> NewForm();
  QTemporaryDir* dir_ = nullptr;
  QStringList cues_;
  RecordingSound sound_{&cues_};
  QList<QUrl> captured_;

 public slots:
  // Set as the handler of a link's scheme, it stands in for the browser.
  void captureUrl(const QUrl& url) { captured_.append(url); }

 private slots:
  void init();
  void cleanup();

 private:
  std::vector<std::unique_ptr<Settings>> settings_;  // one per window, kept to the end
};

}  // namespace cratory::test
