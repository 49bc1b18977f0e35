// The main window, driven by key presses and clicks on the offscreen platform:
// start and close, the board, the keys, the buttons, the result box and the
// settings file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <filesystem>

#include "environment/ini_file.h"
#include "tests/ui/window_test.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/form_about.h"
#include "ui/form_help.h"
#include "ui/form_select.h"

using namespace cratory;
using namespace cratory::test;

class MainWindowTest : public WindowTest {
  Q_OBJECT

 private slots:
  // Started as the program's entry starts it, the window reads its pictures
  // without loading Qt's image plugins, which would cost every start memory
  // and time for pictures Qt reads itself. First, so no other test has loaded
  // them yet; ctest also runs it alone.
  void startLoadsNoImagePlugin() {
    QVERIFY2(!ImagePluginLoaded(), "an earlier test loaded the image plugins: this one runs first");
    PrepareApplication();
    auto form = NewForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QVERIFY(!ImagePluginLoaded());
    // The check does see a loaded plugin: listing the formats loads them all.
    QImageReader::supportedImageFormats();
    QVERIFY2(ImagePluginLoaded(),
             "no image plugin of Qt's is installed: the check above saw nothing");
  }

  // Qt's own texts are loaded only when something needs them: the started
  // window shows none, and a screen reader that starts reading the game asks
  // for them at once.
  void startLoadsNoQtTranslation() {
    const auto ok = [] { return QCoreApplication::translate("QPlatformTheme", "OK"); };
    QVERIFY2(ok() == "OK", "an earlier test loaded Qt's translations: this one runs first");
    PrepareApplication();
    auto form = NewForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QCOMPARE(ok(), QString("OK"));
    const ScreenReader reader;
    QVERIFY2(ok() == "确定", qPrintable("OK reads " + ok() + "; are Qt's translations installed?"));
  }

  void startWithoutSettingsThenClose() {
    auto form = NewForm();
    QCOMPARE(form->State().LevelNo, 1);
    QVERIFY(form->State().SoundOn);
    QVERIFY(Tool(form.get(), "TBSound")->isChecked());
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    QCOMPARE(form->windowTitle(), "Cratory V" + BuildVersion());
    QCOMPARE(Child<QLabel>(form.get(), "Panel0")->text(), QString("当前是第1关"));
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->text(), QString("你的移动步数为0"));
    QVERIFY(cues_.isEmpty());  // nothing sounds at start
    QVERIFY(!QFile::exists(Ini()));
    QVERIFY(form->close());
    QCOMPARE(ReadFile(Ini()), QByteArray("[score]\r\nlastscore=1\r\n[sound]\r\nsound=1\r\n"));
  }

  void startFromHandEditedSettings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("sound");
    QTest::newRow("zero") << QByteArray("[score]\nlastscore=0\n") << 1 << true;
    QTest::newRow("negative") << QByteArray("[score]\nlastscore=-3\n[sound]\nsound=0\n") << 1
                              << false;
    QTest::newRow("fraction") << QByteArray("[SCORE]\nLastScore = 3.5\n[sound]\nsound=2\n") << 1
                              << true;
    QTest::newRow("word") << QByteArray("[score]\nlastscore=abc\n[sound]\nsound=yes\n") << 1
                          << true;
    QTest::newRow("empty sound") << QByteArray("[sound]\nsound=\n") << 1 << true;
    QTest::newRow("minus one") << QByteArray("[sound]\nsound=-1\n") << 1 << true;
    QTest::newRow("garbage") << QByteArray("\x00\xff[\x01=\n\n=\xfe", 9) << 1 << true;
    QTest::newRow("hex") << QByteArray("[score]\nlastscore=0x0A\n") << 10 << true;
    QTest::newRow("too high") << QByteArray("[score]\nlastscore=250\n") << 100 << true;
    QTest::newRow("quoted blanks")
        << QByteArray("[score]\nlastscore=\" 13\"\n[sound]\nsound=\" 0\"\n") << 13 << false;
    QTest::newRow("form feed, vertical tab, Ctrl-Z")
        << QByteArray("[score]\nlastscore=\f13\x1A\n[sound]\nsound=0\v\n") << 13 << false;
    QTest::newRow("header without bracket")
        << QByteArray("[score]\nlastscore=13\n[sound\nsound=0\n") << 13 << true;
  }

  void startFromHandEditedSettings() {
    QFETCH(QByteArray, content);
    QFETCH(int, level);
    QFETCH(bool, sound);
    WriteFile(Ini(), content);
    auto form = NewForm();
    QCOMPARE(form->State().LevelNo, level);
    QCOMPARE(form->State().SoundOn, sound);
    QCOMPARE(Tool(form.get(), "TBSound")->isChecked(), sound);
    QCOMPARE(ReadFile(Ini()), content);  // starting writes nothing
    QVERIFY(form->close());
    IniFile ini(Ini().toStdString());
    QCOMPARE(ini.ReadInteger("score", "lastscore", -1), level);
    QCOMPARE(ini.ReadInteger("sound", "sound", -1), sound ? 1 : 0);
  }

  void layoutMatchesTheDesign() {
    auto form = NewForm();
    QCOMPARE(form->size(), QSize(480, 533));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(Child<QToolBar>(form.get(), "ToolBar1")->geometry(), QRect(0, 0, 480, 44));
    const std::pair<QToolButton*, int> lefts[] = {
        {Tool(form.get(), "TBLevel"), 0},    {Tool(form.get(), "TBStart"), 53},
        {Tool(form.get(), "TBUndo"), 88},    {Tool(form.get(), "TBSound"), 145},
        {Tool(form.get(), "TBUpdate"), 201}, {Tool(form.get(), "TBHelp"), 253},
        {Tool(form.get(), "TBAbout"), 288},  {Tool(form.get(), "TBQuit"), 353}};
    // Item edges count from the inside of the bar's frame.
    const int inside = Tool(form.get(), "TBLevel")->x();
    QVERIFY(inside >= 0 && inside <= 4);
    for (const auto& [button, x] : lefts) {
      QCOMPARE(button->x() - inside, x);
      QCOMPARE(button->height(), 36);
      QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
      QCOMPARE(button->iconSize(), QSize(16, 16));
    }
    // Each button shows its picture; the reference is read the way Qt reads
    // any picture, guessing its format.
    const std::pair<const char*, int> images[] = {{"TBLevel", 5}, {"TBStart", 0},  {"TBUndo", 4},
                                                  {"TBSound", 1}, {"TBUpdate", 7}, {"TBHelp", 6},
                                                  {"TBAbout", 2}, {"TBQuit", 3}};
    for (const auto& [name, image] : images) {
      const QImage expected = QImage(QString(":/images/tb%1.png").arg(image));
      QVERIFY(!expected.isNull());
      QCOMPARE(Tool(form.get(), name)
                   ->icon()
                   .pixmap(16, 16)
                   .toImage()
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied),
               expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    const QImage icon =
        QImage(":/images/mainicon.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(form->windowIcon()
                 .pixmap(icon.size())
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied),
             icon);
    // The buttons fit the bar, so its extension button, which the game's
    // style gives no picture, never shows.
    auto* extension =
        Child<QToolBar>(form.get(), "ToolBar1")->findChild<QToolButton*>("qt_toolbar_ext_button");
    QVERIFY(extension);
    QVERIFY(!extension->isVisible());
    QCOMPARE(
        QRect(BoardOf(form.get())->mapTo(form.get(), QPoint(0, 0)), BoardOf(form.get())->size()),
        QRect(0, 44, 480, 420));
    QCOMPARE(Child<QStatusBar>(form.get(), "StatusBar1")->geometry(), QRect(0, 514, 480, 19));
    QCOMPARE(Child<QLabel>(form.get(), "Panel0")->mapTo(form.get(), QPoint(0, 0)).x(), 0);
    QCOMPARE(Child<QLabel>(form.get(), "Panel0")->width(), 200);
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->mapTo(form.get(), QPoint(0, 0)).x(), 200);
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->width(), 280);
    // The strip below the board shows the window's black.
    const QImage shot = form->grab().toImage();
    QCOMPARE(shot.pixelColor(240, 490), QColor(Qt::black));
    QVERIFY(Tool(form.get(), "TBSound")->isCheckable());
  }

  void arrowKeysRedrawTheBoard() {
    auto form = NewForm();
    const QImage& board = BoardOf(form.get())->Picture();
    QCOMPARE(board.size(), QSize(480, 420));
    QCOMPARE(Square(board, 1, 1), SpriteImage("black"));
    QCOMPARE(Square(board, 8, 9), SpriteImage("pushd1"));
    QCOMPARE(Square(board, 9, 9), SpriteImage("ybox"));
    QCOMPARE(Square(board, 10, 9), SpriteImage("boxok"));
    QCOMPARE(Square(board, 8, 10), SpriteImage("qiang"));
    QCOMPARE(Square(board, 14, 16), SpriteImage("black"));

    QTest::keyClick(form.get(), Qt::Key_Down);  // push onto the target
    QCOMPARE(Square(board, 8, 9), SpriteImage("diban"));
    QCOMPARE(Square(board, 9, 9), SpriteImage("pushd1"));
    QCOMPARE(Square(board, 10, 9), SpriteImage("rbox"));
    QTest::keyClick(form.get(), Qt::Key_Up);
    QCOMPARE(Square(board, 8, 9), SpriteImage("pushu1"));
    QTest::keyClick(form.get(), Qt::Key_Left);
    QCOMPARE(Square(board, 8, 8), SpriteImage("pushl1"));
    QCOMPARE(Square(board, 8, 7), SpriteImage("ybox"));
    QTRY_COMPARE(cues_, QStringList({"pushbox", "move", "pushbox"}));
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->text(), QString("你的移动步数为3"));

    // What the screen shows is the picture.
    const QImage shown =
        BoardOf(form.get())->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(0, 0, 480, 420), board);
  }

  // Run again with QT_SCALE_FACTOR=2 and 1.5. The board fills its area at any
  // scale, and every screen pixel that lies wholly inside one pixel of the art
  // shows exactly that pixel's colour: at a whole factor that is every screen
  // pixel, so each pixel of the art becomes a clean block; between whole
  // factors only the screen pixels that straddle an edge of the art may blend.
  void boardIsCrispAtAnyScale() {
    auto form = NewForm();
    QTest::keyClick(form.get(), Qt::Key_Left);
    const QImage& picture = BoardOf(form.get())->Picture();
    const QImage shown =
        BoardOf(form.get())->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shown.devicePixelRatio();
    QCOMPARE(shown.size(), QSize(qRound(480 * ratio), qRound(420 * ratio)));
    // The art pixel a run of screen pixels lies wholly inside, or -1.
    const auto inside = [ratio](int screen) {
      const int art = static_cast<int>(std::floor((screen + 0.5) / ratio));
      const bool whole = screen >= art * ratio - 1e-9 && screen + 1 <= (art + 1) * ratio + 1e-9;
      return whole ? art : -1;
    };
    int checked = 0;
    for (int y = 0; y < shown.height(); ++y) {
      const int row = inside(y);
      if (row < 0) continue;
      for (int x = 0; x < shown.width(); ++x) {
        const int col = inside(x);
        if (col < 0) continue;
        ++checked;
        if (shown.pixel(x, y) != picture.pixel(col, row)) {
          QFAIL(qPrintable(QString("screen pixel (%1, %2) at scale %3 is not art pixel (%4, %5)")
                               .arg(x)
                               .arg(y)
                               .arg(ratio)
                               .arg(col)
                               .arg(row)));
        }
      }
    }
    // Most pixels of the art have a screen pixel wholly inside them.
    QVERIFY(checked >= picture.width() * picture.height() / 8);
  }

  // A key's cue starts once the frame the key drew has been painted, so the
  // sound's start never holds up that frame; a refused key draws nothing and
  // its cue starts all the same.
  void cueStartsAfterItsFrame() {
    auto form = NewForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(!BoardOf(form.get())->Picture().isNull());
    PaintCounter paints;
    BoardOf(form.get())->installEventFilter(&paints);
    int paintsAtCue = -1;
    sound_.onPlay = [&] { paintsAtCue = paints.count; };
    QTest::keyClick(form.get(), Qt::Key_Down);  // a push
    QVERIFY(cues_.isEmpty());
    QTRY_COMPARE(cues_, QStringList({"pushbox"}));
    QVERIFY(paintsAtCue >= 1);
    QCOMPARE(Square(BoardOf(form.get())->Picture(), 9, 9), SpriteImage("pushd1"));

    cues_.clear();
    paints.count = 0;
    QTest::keyClick(form.get(), Qt::Key_A);  // refused
    QTRY_COMPARE(cues_, QStringList({"nomove"}));
    QCOMPARE(paintsAtCue, 0);
  }

  void otherKeysOnlySound() {
    auto form = NewForm();
    const QImage before = BoardOf(form.get())->Picture();
    for (int key : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Shift), int(Qt::Key_Tab),
                    int(Qt::Key_F1), int(Qt::Key_Space)}) {
      QTest::keyClick(form.get(), Qt::Key(key));
    }
    QTest::keyClick(form.get(), Qt::Key_Right);  // a wall
    QTRY_COMPARE(cues_, QStringList(7, "nomove"));
    QCOMPARE(BoardOf(form.get())->Picture(), before);
    QCOMPARE(form->State().MoveCount, 0);
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    // No control ever took the focus away from the window.
    QVERIFY(form->findChildren<QWidget*>().size() > 0);
    for (QWidget* w : form->findChildren<QWidget*>()) QCOMPARE(w->focusPolicy(), Qt::NoFocus);
  }

  void undoButtonFollowsTheRecord() {
    auto form = NewForm();
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_Left);  // push
    QVERIFY(Tool(form.get(), "TBUndo")->isEnabled());
    QTest::mouseClick(Tool(form.get(), "TBUndo"), Qt::LeftButton);
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    QCOMPARE(Square(BoardOf(form.get())->Picture(), 8, 8), SpriteImage("ybox"));
    QCOMPARE(Square(BoardOf(form.get())->Picture(), 8, 9), SpriteImage("pushd1"));
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->text(), QString("你的移动步数为0"));
    QTest::keyClick(form.get(), Qt::Key_Right);  // refused: still nothing to undo
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_Up);
    QTest::mouseClick(Tool(form.get(), "TBStart"), Qt::LeftButton);
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    QTRY_COMPARE(cues_, QStringList({"pushbox", "backbox", "nomove", "move", "retry"}));
  }

  void soundSwitch() {
    auto form = NewForm();
    QTest::mouseClick(Tool(form.get(), "TBSound"), Qt::LeftButton);
    QVERIFY(!Tool(form.get(), "TBSound")->isChecked());
    QVERIFY(!form->State().SoundOn);
    Keys(form.get(), "uld");
    QTest::mouseClick(Tool(form.get(), "TBStart"), Qt::LeftButton);
    QVERIFY(cues_.isEmpty());
    QVERIFY(!QFile::exists(Ini()));  // the switch reaches the file at close
    QVERIFY(form->close());
    QCOMPARE(IniFile(Ini().toStdString()).ReadInteger("sound", "sound", -1), 0);
  }

  void solvingLevel1() {
    auto form = NewForm();
    ModalScript script;
    Box result;
    QByteArray fileWhileOpen;
    QString panelWhileOpen;
    script.Then(CloseBox(&result, [&] {
      fileWhileOpen = ReadFile(Ini());
      panelWhileOpen = Child<QLabel>(form.get(), "Panel1")->text();
    }));
    Keys(form.get(), "DuLLrUUdrR");
    QTRY_VERIFY(script.Done());
    QCOMPARE(result.text, QString("最好步数:0  您的步数:10\n恭喜!你创造了记录!"));
    QCOMPARE(result.icon, QMessageBox::NoIcon);
    QCOMPARE(result.title, ApplicationTitle());
    QCOMPARE(fileWhileOpen, QByteArray("[box]\r\nbox1=10\r\n"));  // written before the box
    QCOMPARE(panelWhileOpen, QString("你的移动步数为10"));
    QCOMPARE(cues_.mid(cues_.size() - 2), QStringList({"pushbox", "over"}));
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());
    QCOMPARE(form->State().LevelNo, 2);
    QCOMPARE(Child<QLabel>(form.get(), "Panel0")->text(), QString("当前是第2关"));
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->text(), QString("你的移动步数为0"));
  }

  void solvingAgainEqualsTheRecord() {
    WriteFile(Ini(), "; my notes\n[box]\nbox1 = 10\n");
    auto form = NewForm();
    ModalScript script;
    Box result;
    script.Then(CloseBox(&result, {}, Qt::Key_Escape));  // Esc answers the OK button too
    Keys(form.get(), "DuLLrUUdrR");
    QTRY_VERIFY(script.Done());
    QCOMPARE(result.text, QString("最好步数:10  您的步数:10\n好!你追平了记录!"));
    QCOMPARE(form->State().LevelNo, 2);
    QCOMPARE(ReadFile(Ini()), QByteArray("; my notes\n[box]\nbox1 = 10\n"));
  }

  void refusedWriteAtCompletionAndClose() {
    auto form = NewForm();
    QVERIFY(QDir(dir_->path()).mkdir("Cratory.ini"));  // a folder where the file should be
    ModalScript script;
    Box error;
    script.Then(CloseBox(&error));
    Keys(form.get(), "DuLLrUUdrR");
    QTRY_VERIFY(script.Done());
    const QString expected = "Unable to write to " + QDir::current().filePath("Cratory.ini") + ".";
    QCOMPARE(error.text, expected);
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, ApplicationTitle());
    QCOMPARE(form->State().LevelNo, 1);  // the level is not left
    QCOMPARE(form->State().BoxesLeft, 0);
    QCOMPARE(Child<QLabel>(form.get(), "Panel1")->text(), QString("你的移动步数为10"));
    QVERIFY(Tool(form.get(), "TBUndo")->isEnabled());

    Box closeError;
    script.Then(CloseBox(&closeError));
    QVERIFY(!form->close());  // the close is refused and the window stays
    QTRY_VERIFY(script.Done());
    QCOMPARE(closeError.text, expected);
    QVERIFY(form->isVisible());
    QVERIFY(form->SettingsOpen());

    QVERIFY(QDir(dir_->path()).rmdir("Cratory.ini"));
    QVERIFY(form->close());  // the next close tries again and succeeds
    QCOMPARE(IniFile(Ini().toStdString()).ReadInteger("score", "lastscore", -1), 1);
  }

  // Another copy of the game stopped while it holds the settings file's lock
  // (Ctrl-Z in a terminal, a debugger): solving a level waits for it only a
  // moment, then reports which copy holds the file, and the game goes on.
  // Once that copy is gone, the next write goes through.
  void aCopyStoppedWhileHoldingTheLock() {
    const QByteArray lock = QFile::encodeName(QDir::current().filePath(".Cratory.ini.lock"));
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
      // Only system calls between fork and exit: the parent runs threads.
      const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      const char c = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 'l' : 'x';
      if (::write(ready[1], &c, 1) != 1) ::_exit(2);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    auto reap = qScopeGuard([pid] {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    });
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(c, 'l');
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, WUNTRACED), pid);
    QVERIFY(WIFSTOPPED(status));

    auto form = NewForm();
    ModalScript script;
    Box error;
    script.Then(CloseBox(&error));
    Keys(form.get(), "DuLLrUUdrR");
    QTRY_VERIFY(script.Done());
    QCOMPARE(error.text, "Unable to write to " + QDir::current().filePath("Cratory.ini") +
                             ": another copy of the game (process " + QString::number(pid) +
                             ") holds it.");
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(form->State().LevelNo, 1);  // the level is not left
    QVERIFY(!QFile::exists(Ini()));

    // Still playable: the last push taken back and made again, once the
    // stopped copy is gone, solves the level with its record.
    reap.dismiss();
    QCOMPARE(::kill(pid, SIGKILL), 0);
    QCOMPARE(::waitpid(pid, nullptr, 0), pid);
    Box result;
    script.Then(CloseBox(&result));
    QTest::mouseClick(Tool(form.get(), "TBUndo"), Qt::LeftButton);
    QCOMPARE(form->State().BoxesLeft, 1);
    Keys(form.get(), "R");
    QTRY_VERIFY(script.Done());
    QCOMPARE(result.text, QString("最好步数:0  您的步数:10\n恭喜!你创造了记录!"));
    QCOMPARE(form->State().LevelNo, 2);
    QCOMPARE(ReadFile(Ini()), QByteArray("[box]\r\nbox1=10\r\n"));
    QVERIFY(form->close());
    QCOMPARE(IniFile(Ini().toStdString()).ReadInteger("score", "lastscore", 0), 2);
  }

  // A settings file that can't be read at start (a disk error; here the
  // kernel's own: /proc/self/mem answers a read at its start with one) is
  // reported, naming the file and why, and read again once the report is
  // closed: the player's level and sound come back, and the close keeps them.
  void aFailedStartReadIsReportedAndTriedAgain() {
    const QByteArray saved("[score]\r\nLastScore = 37\r\n[sound]\r\nsound=0\r\n");
    QVERIFY(QFile::link("/proc/self/mem", Ini()));
    ModalScript script;
    Box error;
    script.Then(CloseBox(&error, [&] {
      QVERIFY(QFile::remove(Ini()));
      WriteFile(Ini(), saved);
    }));
    auto form = NewForm();
    QVERIFY(script.Done());
    QCOMPARE(error.text,
             "Unable to read " + QDir::current().filePath("Cratory.ini") + ": Input/output error.");
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, ApplicationTitle());
    QCOMPARE(form->State().LevelNo, 37);
    QVERIFY(!form->State().SoundOn);
    QVERIFY(!Tool(form.get(), "TBSound")->isChecked());
    QVERIFY(form->close());
    QCOMPARE(ReadFile(Ini()), QByteArray("[score]\r\nLastScore =37\r\n[sound]\r\nsound=0\r\n"));
  }

  // When the second read fails too, the game plays from the defaults, with
  // one report. A record set on a solve is written as ever, on the file read
  // whole just before; the close leaves the level and the sound switch in the
  // file as they are, for the game never knew them.
  void aStartReadThatFailsTwiceLeavesTheSavedValues() {
    const QByteArray saved("[score]\r\nLastScore = 37\r\n[sound]\r\nsound=0\r\n");
    QVERIFY(QFile::link("/proc/self/mem", Ini()));
    ModalScript script;
    Box error;
    script.Then(CloseBox(&error));
    auto form = NewForm();
    QVERIFY(script.Done());
    QCOMPARE(error.text,
             "Unable to read " + QDir::current().filePath("Cratory.ini") + ": Input/output error.");
    QCOMPARE(form->State().LevelNo, 1);
    QVERIFY(form->State().SoundOn);

    // The disk is well again, and the file as the player left it.
    QVERIFY(QFile::remove(Ini()));
    WriteFile(Ini(), saved);
    Box result;
    script.Then(CloseBox(&result));
    Keys(form.get(), "DuLLrUUdrR");
    QTRY_VERIFY(script.Done());
    QCOMPARE(result.text, QString("最好步数:0  您的步数:10\n恭喜!你创造了记录!"));
    const QByteArray afterSolve = saved + "[box]\r\nbox1=10\r\n";
    QCOMPARE(ReadFile(Ini()), afterSolve);
    QVERIFY(form->close());
    QCOMPARE(ReadFile(Ini()), afterSolve);
    QVERIFY(!form->SettingsOpen());
  }

  // A read-only settings file in a folder the player may write. Root passes
  // every file mode, so as root this runs again in a copy of this program
  // under an unprivileged user.
  void readOnlySettingsRefuseTheWrites() {
    if (::geteuid() == 0) {
      QCOMPARE(RunAsPlayer("readOnlySettingsRefuseTheWrites"), 0);
      return;
    }
    const QByteArray before("; mine\r\n[score]\r\nlastscore=1\r\n[sound]\r\nsound=0\r\n");
    WriteFile(Ini(), before);
    QVERIFY(QFile::setPermissions(Ini(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    auto form = NewForm();
    ModalScript script;
    Box error;
    script.Then(CloseBox(&error));
    Keys(form.get(), "DuLLrUUdrR");  // a first record for level 1
    QTRY_VERIFY(script.Done());
    const QString expected = "Unable to write to " + Ini() + ".";
    QCOMPARE(error.text, expected);
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(form->State().LevelNo, 1);  // the level stays
    QCOMPARE(form->State().BoxesLeft, 0);
    QVERIFY(form->findChild<QToolButton*>("TBUndo")->isEnabled());

    Box closeError;
    script.Then(CloseBox(&closeError));
    QVERIFY(!form->close());
    QTRY_VERIFY(script.Done());
    QCOMPARE(closeError.text, expected);
    QVERIFY(form->isVisible());
    QVERIFY(form->SettingsOpen());
    QCOMPARE(ReadFile(Ini()), before);

    QVERIFY(QFile::setPermissions(Ini(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(form->close());
    QCOMPARE(ReadFile(Ini()), before);  // the same level and sound, written in place
  }

  // The error names the file by the bytes the system gave, decoded with the
  // platform's file-name codec; a byte it can't decode shows as \xNN.
  void errorNamesTheFileAsTheSystemDoes_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("存档") << QString("存档");
    QTest::newRow("Latin-1") << QByteArray("caf\xE9") << QString("caf\\xE9");
    QTest::newRow("mixed") << QByteArray("存\xB5档") << QString("存\\xB5档");
  }

  void errorNamesTheFileAsTheSystemDoes() {
    QFETCH(QByteArray, folder);
    QFETCH(QString, shown);
    const QByteArray base = QFile::encodeName(dir_->path());
    const QByteArray path = base + "/" + folder;
    const QByteArray ini = path + "/Cratory.ini";
    // Qt can't name such a folder to remove it; this does, whatever the outcome.
    const auto removeFolder = qScopeGuard([&] {
      std::error_code ignored;
      std::filesystem::remove_all(path.toStdString(), ignored);
    });
    QCOMPARE(::mkdir(path.constData(), 0755), 0);
    QCOMPARE(::chdir(path.constData()), 0);
    auto form = NewForm();
    QCOMPARE(::mkdir(ini.constData(), 0755), 0);  // a folder where the file should be
    ModalScript script;
    Box error;
    script.Then(CloseBox(&error));
    QVERIFY(!form->close());
    QTRY_VERIFY(script.Done());
    QCOMPARE(error.text, "Unable to write to " + dir_->path() + "/" + shown + "/Cratory.ini.");
    QCOMPARE(::rmdir(ini.constData()), 0);
    QVERIFY(form->close());
  }

  // Prepared as the program's entry prepares it, the application names its
  // desktop entry, and Qt's own texts read in Chinese like the game's: the
  // result box's button.
  void qtOwnTextsSpeakChinese() {
    PrepareApplication();
    QCOMPARE(QGuiApplication::desktopFileName(), QString("org.cratory.Cratory"));
    auto form = NewForm();
    ModalScript script;
    QString okText;
    script.Then([&okText](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      okText = box->button(QMessageBox::Ok)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    Keys(form.get(), "DuLLrUUdrR");
    QTRY_VERIFY(script.Done());
    QVERIFY2(okText == "确定", qPrintable("the result box's button reads " + okText +
                                          "; are Qt's translations installed?"));
  }

  // What a screen reader is told, with accessibility switched on as an
  // assistive tool switches it on: then Qt builds each part's interface as
  // soon as the part changes, even while it is being made. The board is a
  // table of its squares, each named by what stands on it, the squares
  // outside the warehouse hidden and the keeper's square the current cell;
  // after each key that square tells what the key did.
  void screenReadersHearTheBoard() {
    const ScreenReader reader;
    auto form = NewForm();
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(BoardOf(form.get()));
    QCOMPARE(board->role(), QAccessible::Table);
    QCOMPARE(board->text(QAccessible::Name), QString("棋盘"));
    QCOMPARE(board->text(QAccessible::Description), QString("当前是第1关，你的移动步数为0"));
    QAccessibleTableInterface* table = board->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 14);
    QCOMPARE(table->columnCount(), 16);
    QCOMPARE(board->childCount(), 14 * 16);
    // Rows and columns count from 0 here, as Qt counts them.
    const auto cell = [table](int row, int col) { return table->cellAt(row, col); };
    const auto names = [&](int row) {
      QStringList line;
      for (int col = 0; col < 16; ++col) line << cell(row, col)->text(QAccessible::Name);
      return line;
    };
    // Level 1's row of the keeper: ____#.-$@###____
    QCOMPARE(names(7), QStringList({"", "", "", "", "墙", "目标", "地板", "箱子", "搬运工", "墙",
                                    "墙", "墙", "", "", "", ""}));
    QCOMPARE(names(8)[8], QString("箱子"));
    QCOMPARE(names(9)[8], QString("目标"));
    for (int col = 0; col < 16; ++col) {
      QCOMPARE(bool(cell(7, col)->state().invisible), names(7)[col].isEmpty());
    }
    QAccessibleInterface* keeper = cell(7, 8);
    QVERIFY(keeper->state().focused && keeper->state().selected);
    QVERIFY(!cell(7, 7)->state().focused && !cell(7, 7)->state().selected);
    QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>({keeper}));
    QCOMPARE(keeper->role(), QAccessible::Cell);
    QCOMPARE(keeper->parent(), board);
    QCOMPARE(board->child(7 * 16 + 8), keeper);
    QCOMPARE(board->indexOfChild(keeper), 7 * 16 + 8);
    QCOMPARE(keeper->tableCellInterface()->rowIndex(), 7);
    QCOMPARE(keeper->tableCellInterface()->columnIndex(), 8);
    QCOMPARE(keeper->rect(),
             QRect(BoardOf(form.get())->mapToGlobal(QPoint(240, 210)), QSize(30, 30)));
    QCOMPARE(board->childAt(keeper->rect().center().x(), keeper->rect().center().y()), keeper);

    // A push down onto the target: the squares are renamed, the keeper's new
    // square becomes current and tells the push. (The events that carry
    // these changes to a screen reader are heard in the listening player's
    // test: offscreen, Qt sends none.)
    QTest::keyClick(form.get(), Qt::Key_Down);
    QAccessibleInterface* moved = cell(8, 8);
    QCOMPARE(names(7)[8], QString("地板"));
    QCOMPARE(names(8)[8], QString("搬运工"));
    QCOMPARE(names(9)[8], QString("目标上的箱子"));
    QCOMPARE(moved->text(QAccessible::Description), QString("推箱子，还有3个箱子不在目标上"));
    QVERIFY(moved->state().focused);
    QVERIFY(!keeper->state().focused);
    QCOMPARE(keeper->text(QAccessible::Description), QString());
    QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>({moved}));
    QCOMPARE(board->text(QAccessible::Description), QString("当前是第1关，你的移动步数为1"));

    // Into a wall: nothing changes but what the keeper's square tells.
    QTest::keyClick(form.get(), Qt::Key_Right);
    QCOMPARE(moved->text(QAccessible::Description), QString("走不动，还有3个箱子不在目标上"));
    QCOMPARE(names(8)[8], QString("搬运工"));
    QTest::keyClick(form.get(), Qt::Key_Up);
    QCOMPARE(cell(7, 8)->text(QAccessible::Description), QString("向上走，还有3个箱子不在目标上"));
    // The undo button redraws the board: the keeper is back below, and the
    // report of the key is gone with the board it told of.
    QTest::mouseClick(Tool(form.get(), "TBUndo"), Qt::LeftButton);
    QCOMPARE(names(8)[8], QString("搬运工"));
    QVERIFY(moved->state().focused);
    QCOMPARE(moved->text(QAccessible::Description), QString());
  }

  // The tool bar holds its eight commands and nothing else (no gap, no
  // extension button); the bars are named.
  void screenReadersHearTheBarsByName() {
    const ScreenReader reader;
    auto form = NewForm();
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(Child<QToolBar>(form.get(), "ToolBar1"));
    QCOMPARE(bar->role(), QAccessible::ToolBar);
    QCOMPARE(bar->text(QAccessible::Name), QString("工具栏"));
    QStringList commands;
    for (int i = 0; i < bar->childCount(); ++i) {
      QAccessibleInterface* command = bar->child(i);
      commands << command->text(QAccessible::Name);
      QCOMPARE(bar->indexOfChild(command), i);
      QCOMPARE(command->parent(), bar);
    }
    QCOMPARE(commands,
             QStringList({"选关", "开始", "撤销", "声音", "更新", "帮助", "关于", "退出"}));
    QAccessibleInterface* status =
        QAccessible::queryAccessibleInterface(Child<QStatusBar>(form.get(), "StatusBar1"));
    QCOMPARE(status->text(QAccessible::Name), QString("状态栏"));
    QCOMPARE(status->childCount(), 2);
    QCOMPARE(status->child(0)->text(QAccessible::Name), QString("当前是第1关"));
    QCOMPARE(status->child(1)->text(QAccessible::Name), QString("你的移动步数为0"));
  }

  void fontCoversEveryText() {
    auto form = NewForm();
    TFormSelect select(form.get());
    TFormAbout about(form.get());
    TFormHelp help(form.get());
    QStringList texts = {"当前是第100关",      "你的移动步数为0",  "最好步数:0  您的步数:10",
                         "恭喜!你创造了记录!", "好!你追平了记录!", "完成!你还要多锻炼锻炼!",
                         form->windowTitle()};
    QList<std::pair<QFont, QString>> fonts;
    for (QWidget* root : std::initializer_list<QWidget*>{form.get(), &select, &about, &help}) {
      for (QWidget* w : root->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        fonts << std::make_pair(w->font(), w->objectName() + ":" + w->metaObject()->className());
      }
      texts << root->windowTitle();
    }
    for (const auto& [font, widget] : fonts) {
      for (const QString& text : texts) {
        for (char32_t c : text.toUcs4()) {
          if (c == ' ') continue;
          bool covered = false;
          for (const QString& family : font.families()) {
            QFont face(family);
            face.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 12);
            const QRawFont raw = QRawFont::fromFont(face);
            if (raw.isValid() && raw.supportsCharacter(c)) covered = true;
          }
          QVERIFY2(covered, qPrintable(QString("U+%1 in \"%2\" with %3 of %4")
                                           .arg(uint(c), 4, 16, QChar('0'))
                                           .arg(text, font.families().join(','), widget)));
        }
      }
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
