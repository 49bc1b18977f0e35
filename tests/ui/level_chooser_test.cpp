// The level chooser (TFormSelect), opened from the main window or alone.
#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

#include "tests/ui/window_test.h"
#include "ui/application.h"
#include "ui/form_select.h"

using namespace cratory;
using namespace cratory::test;

class LevelChooserTest : public WindowTest {
  Q_OBJECT

 private slots:
  // One main window goes through three openings of the level chooser, so each opening sees the
  // level and move record left by the one before.
  void levelChooser() {
    auto form = NewForm();
    // One move before the chooser opens. The first opening must leave it untouched: MoveCount
    // stays 1, the only cue is this move's "move", and undo stays enabled.
    QTest::keyClick(form.get(), Qt::Key_Up);
    ModalScript script;
    // Enter at once confirms the level shown, the current one: nothing happens.
    script.Then([](QWidget* w) {
      auto* dialog = dynamic_cast<TFormSelect*>(w);
      QVERIFY(dialog);
      // The field opens on the current level, 1.
      QCOMPARE(Child<QSpinBox>(dialog, "SPLevel")->value(), 1);
      QCOMPARE(dialog->focusWidget(), Child<QPushButton>(dialog, "Button1"));
      QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
      QTest::keyClick(Child<QPushButton>(dialog, "Button1"), Qt::Key_Return);
    });
    QTest::mouseClick(Tool(form.get(), "TBLevel"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    // Confirming the level already being played neither restarts it nor clears the undo record.
    QCOMPARE(form->State().MoveCount, 1);
    QCOMPARE(cues_, QStringList({"move"}));
    QVERIFY(Tool(form.get(), "TBUndo")->isEnabled());

    // Typed 150, confirmed with the button: level 100.
    script.Then([](QWidget* w) {
      auto* dialog = dynamic_cast<TFormSelect*>(w);
      QVERIFY(dialog);
      Child<QSpinBox>(dialog, "SPLevel")->setFocus();
      auto* edit = Child<QSpinBox>(dialog, "SPLevel")->findChild<QLineEdit*>();
      edit->selectAll();
      // 150 is above the field's maximum, so the confirmed level is pulled down to 100.
      QTest::keyClicks(edit, "150");
      QTest::mouseClick(Child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(Tool(form.get(), "TBLevel"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QCOMPARE(form->State().LevelNo, 100);
    QCOMPARE(Child<QLabel>(form.get(), "Panel0")->text(), QString("当前是第100关"));
    // Waited for because the cue may come after the click returns. Changing the level also clears
    // the undo record.
    QTRY_COMPARE(cues_.last(), QString("retry"));
    QVERIFY(!Tool(form.get(), "TBUndo")->isEnabled());

    // Closed without the button: the choice is dropped.
    script.Then([](QWidget* w) {
      auto* dialog = dynamic_cast<TFormSelect*>(w);
      // A value set without pressing Button1 must not reach the game when the dialog closes.
      Child<QSpinBox>(dialog, "SPLevel")->setValue(5);
      dialog->close();
    });
    QTest::mouseClick(Tool(form.get(), "TBLevel"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QCOMPARE(form->State().LevelNo, 100);
  }

  // Each row gives the text typed and the value the field settles on once focus leaves it, within
  // 1 to 100. For example, in "4a2" the letter is refused, which leaves "42".
  void spinEditPullsEntriesIntoRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-7" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("sign only") << "+" << 1;
    QTest::newRow("high") << "150" << 100;
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("letters refused") << "4a2" << 42;
  }

  void spinEditPullsEntriesIntoRange() {
    QFETCH(QString, typed);
    QFETCH(int, value);
    QWidget host;
    // Built on its own on a bare host, not opened from the main window.
    TFormSelect dialog(&host);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSpinBox* spin = Child<QSpinBox>(&dialog, "SPLevel");
    spin->setFocus();
    auto* edit = spin->findChild<QLineEdit*>();
    edit->selectAll();
    // Empties the field, so each row's text is typed into an empty edit.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    Child<QPushButton>(&dialog, "Button1")
        ->setFocus();  // leaving the field pulls the entry into range
    QCOMPARE(spin->value(), value);
    // The text is rewritten as well, for example "0" shows as "1" and "4a2" shows as "42".
    QCOMPARE(edit->text(), QString::number(value));
  }

  // Steps are clamped to 1 to 100. Traced: 250 becomes 100, Up stays at 100, PageDown gives 90,
  // Down 89, -4 becomes 1, Down stays at 1, PageUp gives 11, a Ctrl wheel notch up gives 21, and a
  // plain notch down gives 20.
  void spinEditSteps() {
    QWidget host;
    TFormSelect dialog(&host);
    dialog.show();
    QSpinBox* spin = Child<QSpinBox>(&dialog, "SPLevel");
    spin->setFocus();
    spin->setValue(250);
    QCOMPARE(spin->value(), 100);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 100);
    QTest::keyClick(spin, Qt::Key_PageDown);
    QCOMPARE(spin->value(), 90);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), 89);
    spin->setValue(-4);
    QCOMPARE(spin->value(), 1);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), 1);
    QTest::keyClick(spin, Qt::Key_PageUp);
    QCOMPARE(spin->value(), 11);
    const QPoint centre = spin->rect().center();
    // One notch (angle delta 120) with Control held: the value moves ten, from 11 to 21. Without
    // Control, the notch after it moves one.
    QWheelEvent wheel(centre, spin->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &wheel);
    QCOMPARE(spin->value(), 21);
    QWheelEvent plain(centre, spin->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &plain);
    QCOMPARE(spin->value(), 20);
  }

  // Prepared as the program's entry prepares it, the level field's context
  // menu reads in Chinese like the game: the edit field's commands and the
  // steps.
  void qtOwnTextsSpeakChinese() {
    PrepareApplication();
    auto form = NewForm();
    TFormSelect select(form.get());
    select.show();
    auto* edit = Child<QSpinBox>(&select, "SPLevel")->findChild<QLineEdit*>();
    QStringList items;
    // The timer fires from an event loop after the event below. It records the active popup's
    // non-separator texts and closes the popup; with no popup, the list stays empty and the size
    // check fails.
    QTimer::singleShot(0, [&items] {
      QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) items << a->text();
      }
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, edit->rect().center(),
                            edit->mapToGlobal(edit->rect().center()));
    QApplication::sendEvent(Child<QSpinBox>(&select, "SPLevel"), &event);
    // At least four commands, each holding a character in U+4E00 to U+9FFF.
    QVERIFY(items.size() >= 4);
    for (const QString& item : items) {
      QVERIFY2(item.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(item));
    }
  }

  // What a screen reader is told of the level chooser, with accessibility
  // switched on as an assistive tool switches it on.
  void screenReadersHearTheLevelField() {
    const ScreenReader reader;
    auto form = NewForm();
    ModalScript script;
    script.Then([&](QWidget* w) {
      const auto done = qScopeGuard([w] { w->close(); });
      // The dialog window itself is named by its title.
      QCOMPARE(reader.Name(w), QString("选关"));
      auto* field = Child<QSpinBox>(w, "SPLevel");
      QCOMPARE(reader.Name(field), Child<QLabel>(w, "Label1")->text());
      // The field names exactly one label, Label1, which is also where its accessible name comes
      // from.
      const auto labels =
          QAccessible::queryAccessibleInterface(field)->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels[0].first->object(), Child<QLabel>(w, "Label1"));
    });
    QTest::mouseClick(Tool(form.get(), "TBLevel"), Qt::LeftButton);
    QTRY_VERIFY(script.Done());
  }
};

QTEST_MAIN(LevelChooserTest)
#include "level_chooser_test.moc"
