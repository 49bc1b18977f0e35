// The help window (TFormHelp): the sprites it shows and names.
#include <QAccessible>
#include <QScopeGuard>
#include <QtTest>

#include "tests/ui/window_test.h"
#include "ui/form_help.h"

using namespace cratory;
using namespace cratory::test;

// Each slot clicks TBHelp on a fresh main window and checks the help window in a queued
// ModalScript step.
class HelpTest : public WindowTest {
  Q_OBJECT

 private slots:
  void helpShowsTheSprites() {
    auto form = NewForm();
    ModalScript script;
    script.Then([](QWidget* w) {
      auto* help = dynamic_cast<TFormHelp*>(w);
      QVERIFY(help);
      QCOMPARE(help->windowTitle(), QString("帮助"));
      // Indexed by image number: Image2 to Image7 show these sprites, so slots 0 and 1 are never
      // read.
      const char* names[] = {nullptr, nullptr, "black", "boxok", "qiang", "diban", "rbox", "ybox"};
      for (int i = 2; i <= 7; ++i) {
        QCOMPARE(Child<QLabel>(help, QString("Image%1").arg(i))
                     ->pixmap()
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32),
                 SpriteImage(names[i]));
        // Each caption Label(i+5) sits 8 pixels below its picture, for example Label7 under
        // Image2.
        QCOMPARE(Child<QLabel>(help, QString("Label%1").arg(i + 5))->y() -
                     Child<QLabel>(help, QString("Image%1").arg(i))->y(),
                 8);
      }
      // Closing the window lets the click return and the script finish.
      help->close();
    });
    QTest::mouseClick(Tool(form.get(), "TBHelp"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
  }

  // What a screen reader is told of the help window's pictures, with
  // accessibility switched on as an assistive tool switches it on.
  void screenReadersHearThePictures() {
    const ScreenReader reader;
    auto form = NewForm();
    ModalScript script;
    script.Then([&](QWidget* w) {
      // Closes the window on every exit from the step, including a failed check's early return.
      const auto done = qScopeGuard([w] { w->close(); });
      QCOMPARE(reader.Name(Child(w, "Image1")), QString("Cratory"));
      for (int i = 2; i <= 7; ++i) {
        auto* picture = Child<QLabel>(w, QString("Image%1").arg(i));
        QCOMPARE(QAccessible::queryAccessibleInterface(picture)->role(), QAccessible::Graphic);
        // Each picture is named by the caption placed beside it, for example Image2 by Label7.
        QCOMPARE(reader.Name(picture), Child<QLabel>(w, QString("Label%1").arg(i + 5))->text());
      }
    });
    QTest::mouseClick(Tool(form.get(), "TBHelp"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
  }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
