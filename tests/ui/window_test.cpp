/*
 * Carries out the shared window-test helpers and fixture. ModalScript checks for the active modal
 * window every 5 ms and hands each newly seen one to the next queued action. A window with no
 * action left is recorded and closed with Escape, and the destructor turns those records into a
 * test failure. init makes a fresh temporary folder current, NewForm builds Settings from that
 * folder, and cleanup drops the settings and leaves the folder before deleting it. RunAsPlayer
 * reruns one test function in a child process under another user id.
 */
#include "tests/ui/window_test.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <cctype>

#include "environment/app_dir.h"
#include "environment/version.h"

namespace cratory::test {

void RecordingSound::Play(Cue cue) {
  played_->append(CueName(cue));
  if (onPlay) onPlay();
}

QString BuildVersion() {
  return QString::fromUtf8(kVersionText.data(), static_cast<qsizetype>(kVersionText.size()));
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) ++count;
  return QObject::eventFilter(watched, event);
}

ModalScript::ModalScript() {
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_.start(5);
}

ModalScript::~ModalScript() {
  if (!unexpected_.isEmpty())
    QTest::qFail(qPrintable("a window no step expected: " + unexpected_.join(" | ")), __FILE__,
                 __LINE__);
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // last_ is a QPointer, so a closed and deleted window reads as null. A later window at the same
  // address still counts as new, while the same window seen on the next tick is skipped.
  if (!modal || modal == last_) return;
  last_ = modal;
  if (actions_.empty()) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    unexpected_ << modal->windowTitle() + (box ? ": " + box->text() : QString());
    // Escape closes the stray window so the test's event loop can go on instead of blocking in it.
    QTest::keyClick(modal, Qt::Key_Escape);
    return;
  }
  // Actions are used in the order Then queued them, one per new modal window.
  Action action = std::move(actions_.front());
  actions_.pop_front();
  action(modal);
}

ModalScript::Action CloseBox(Box* seen, const std::function<void()>& whileOpen, Qt::Key key) {
  return [seen, whileOpen, key](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    QVERIFY(box);
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    if (whileOpen) whileOpen();
    QTest::keyClick(box, key);
  };
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(content);
}

QImage SpriteImage(const char* name) {
  return QImage(QString(":/images/%1.bmp").arg(name)).convertToFormat(QImage::Format_RGB32);
}

bool ImagePluginLoaded() {
  QFile maps("/proc/self/maps");
  // Looks in the process's memory map for a mapped file under an imageformats folder, which is
  // where Qt's image plugins load from.
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

QImage Square(const QImage& board, int row, int col) {
  // Squares are 30 pixels on a side and counted from 1, so row 2, column 3 copies the square at x
  // 60, y 30.
  return board.copy((col - 1) * 30, (row - 1) * 30, 30, 30);
}

void Keys(QWidget* w, const char* keys) {
  for (const char* k = keys; *k; ++k) {
    switch (std::tolower(static_cast<unsigned char>(*k))) {
      case 'l':
        QTest::keyClick(w, Qt::Key_Left);
        break;
      case 'u':
        QTest::keyClick(w, Qt::Key_Up);
        break;
      case 'r':
        QTest::keyClick(w, Qt::Key_Right);
        break;
      case 'd':
        QTest::keyClick(w, Qt::Key_Down);
        break;
      default:
        QTest::keyClick(w, Qt::Key_A);
        break;
    }
  }
}

int RunAsPlayer(const char* testFunction) {
  // No signal- or fork-related work happens before fork, so the child only needs the path and
  // arguments prepared here.
  constexpr uid_t kPlayer = 65534;
  const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
  char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(testFunction), nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Only system calls between fork and exec: the parent runs threads.
    if (::chdir("/") == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(kPlayer) == 0 &&
        ::setuid(kPlayer) == 0) {
      ::execv(argv[0], argv);
    }
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A normal exit gives its code, where 127 means privileges could not be dropped or exec failed.
  // A signal gives 128 plus its number, so SIGKILL (9) gives 137. A failed fork or wait gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void NoSuchChild(const char* className, const QString& name) {
  qFatal("no %s named %s", className, qPrintable(name));
}

QToolButton* Tool(const QObject* form, const char* name) {
  return Child<QToolButton>(form, name);
}

BoardView* BoardOf(const QObject* form) {
  return dynamic_cast<BoardView*>(Child(form, "bkground"));
}

UrlLabel* Link(const QObject* about, const char* name) {
  return dynamic_cast<UrlLabel*>(Child<QLabel>(about, name));
}

ScreenReader::ScreenReader() {
  QAccessible::setActive(true);
}

ScreenReader::~ScreenReader() {
  QAccessible::setActive(false);
}

QString ScreenReader::Name(QObject* part) const {
  return QAccessible::queryAccessibleInterface(part)->text(QAccessible::Name);
}

std::unique_ptr<TFormMain> WindowTest::NewForm() {
  cues_.clear();
  // Each form gets its own Settings, held in settings_ until cleanup rather than dropped when this
  // returns.
  settings_.push_back(std::make_unique<Settings>(CurrentAppDir()));
  auto form = std::make_unique<TFormMain>(*settings_.back(), sound_);
  form->show();
  return form;
}

void WindowTest::init() {
  captured_.clear();
  dir_ = new QTemporaryDir();
  QVERIFY(dir_->isValid());
  QVERIFY(QDir::setCurrent(dir_->path()));
}

void WindowTest::cleanup() {
  // Clears a callback a test set so it cannot run during the next test.
  sound_.onPlay = nullptr;
  settings_.clear();
  // Moving off the temporary folder before deleting it keeps the current directory from naming a
  // removed path.
  QDir::setCurrent(QDir::tempPath());
  delete dir_;
  dir_ = nullptr;
}

}  // namespace cratory::test
