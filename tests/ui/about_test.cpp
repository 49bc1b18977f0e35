// The About window (TFormAbout) and the update button, whose links open in
// a stand-in for the browser.
#include <QAccessible>
#include <QDesktopServices>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "tests/ui/window_test.h"
#include "ui/form_about.h"

using namespace cratory;
using namespace cratory::test;

class AboutTest : public WindowTest {
  Q_OBJECT

 private slots:
  // Opens the About window twice, each time through a step queued below. The version line is
  // compared after each click, so a second opening that stamped the version again would show up as
  // a longer line.
  void aboutStampsOnceAndLinksOpen() {
    auto form = NewForm();
    ModalScript script;
    QString versionLine;
    QColor visited;
    // One step is queued for each of the two clicks on TBAbout below.
    for (int round = 0; round < 2; ++round) {
      script.Then([&](QWidget* w) {
        auto* about = dynamic_cast<TFormAbout*>(w);
        QVERIFY(about);
        versionLine = Child<QLabel>(about, "Label2")->text();
        QCOMPARE(about->windowTitle(), QString("关于"));
        // Each opening starts with the home link unvisited, even after the first round visited it.
        QVERIFY(!Link(about, "RzURLLabel4")->Visited());
        QTest::mouseClick(Link(about, "RzURLLabel4"), Qt::LeftButton);
        QTest::mouseClick(Link(about, "RzURLLabel1"), Qt::LeftButton);
        QVERIFY(Link(about, "RzURLLabel4")->Visited());
        // Kept for the comparison after the loop, where the visited link's text colour must equal
        // a fixed value.
        visited = Link(about, "RzURLLabel4")->palette().color(QPalette::WindowText);
        QCOMPARE(about->focusWidget(), Child<QPushButton>(about, "Button1"));
        QTest::keyClick(Child<QPushButton>(about, "Button1"),
                        Qt::Key_Return);  // Enter closes the window
      });
    }
    // The handlers must be in place before the first click, because the links are clicked inside
    // the opened window.
    QDesktopServices::setUrlHandler("https", this, "captureUrl");
    QDesktopServices::setUrlHandler("mailto", this, "captureUrl");
    for (int round = 0; round < 2; ++round) {
      QTest::mouseClick(Tool(form.get(), "TBAbout"), Qt::LeftButton);
      // Must read "(Ver " plus the build version exactly once, in both rounds.
      QCOMPARE(versionLine, "(Ver " + BuildVersion() + ")");
    }
    QTRY_VERIFY(script.Done());
    QCOMPARE(visited, QColor(130, 95, 70));

    // The update button is clicked while the handlers are still installed, so its page is recorded
    // after the four links from the two rounds.
    QTest::mouseClick(Tool(form.get(), "TBUpdate"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    // Home and mail from each round take places 0 to 3, and the update page takes place 4.
    QCOMPARE(captured_.size(), 5);
    QCOMPARE(captured_[0], QUrl(kHomePage));
    QCOMPARE(captured_[1], QUrl(QString("mailto:") + kMailAddress));
    QVERIFY(captured_[4].path().endsWith("/cratory.html"));
    // Opening links plays no cue.
    QVERIFY(cues_.isEmpty());
  }

  // What a screen reader is told of the About window, with accessibility
  // switched on as an assistive tool switches it on.
  void screenReadersHearTheLinks() {
    // Made before the form, so accessibility is already on while the window's parts are built.
    const ScreenReader reader;
    auto form = NewForm();
    ModalScript script;
    // The links: named by their captions, reached with Tab after the close
    // button, opened with Enter (which leaves the window open) or by a screen
    // reader's press.
    bool stillOpen = false;
    script.Then([&](QWidget* w) {
      // Closes the window on every way out of the step, including the early return of a failed
      // check, so the window ends and the script can still finish.
      const auto done = qScopeGuard([w] { w->close(); });
      UrlLabel* home = Link(w, "RzURLLabel4");
      UrlLabel* mail = Link(w, "RzURLLabel1");
      for (UrlLabel* link : {home, mail}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(a->role(), QAccessible::Link);
        QCOMPARE(a->text(QAccessible::Name), link->text());
        QVERIFY(a->state().focusable);
        QVERIFY(a->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
      }
      QCOMPARE(reader.Name(Child(w, "Image1")), QString("Cratory"));
      QCOMPARE(w->focusWidget(), Child(w, "Button1"));
      QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
      QCOMPARE(w->focusWidget(), home);
      // Enter on the focused link opens it. The window must stay open, and stillOpen records
      // whether it did at the end of the step.
      QTest::keyClick(w->focusWidget(), Qt::Key_Return);
      QVERIFY(home->Visited());
      QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
      QCOMPARE(w->focusWidget(), mail);
      // Opened through the accessibility press action rather than a key, as a screen reader would.
      QAccessible::queryAccessibleInterface(mail)->actionInterface()->doAction(
          QAccessibleActionInterface::pressAction());
      QVERIFY(mail->Visited());
      stillOpen = w->isVisible();
    });
    // Emptied so that only the two links opened here are compared at the end.
    captured_.clear();
    QDesktopServices::setUrlHandler("https", this, "captureUrl");
    QDesktopServices::setUrlHandler("mailto", this, "captureUrl");
    QTest::mouseClick(Tool(form.get(), "TBAbout"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    QTRY_VERIFY(script.Done());
    QVERIFY(stillOpen);
    QCOMPARE(captured_, QList<QUrl>({QUrl(kHomePage), QUrl(QString("mailto:") + kMailAddress)}));
  }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
