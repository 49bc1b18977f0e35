#include "ui/form_select.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "ui/application.h"
#include "ui/fonts.h"

namespace cratory {

namespace {

constexpr int kMin = 1;
constexpr int kMax = 100;

// The number in a typed entry pulled into range; empty or unreadable gives the minimum.
int PullIntoRange(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || std::isnan(value)) return kMin;
  const double nearest = std::round(value);
  return static_cast<int>(std::clamp(nearest, double{kMin}, double{kMax}));
}

}  // namespace

LevelSpinEdit::LevelSpinEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(kMin, kMax);
  setSingleStep(1);  // Page Up/Down and Ctrl with the wheel step ten times this
  setValue(1);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  setKeyboardTracking(false);
}

QValidator::State LevelSpinEdit::validate(QString& input, int&) const {
  static const QRegularExpression allowed("^[+-]?[0-9]*$");
  if (!allowed.match(input).hasMatch()) return QValidator::Invalid;
  bool ok = false;
  const int value = input.toInt(&ok);
  if (ok && value >= kMin && value <= kMax) return QValidator::Acceptable;
  return QValidator::Intermediate;
}

void LevelSpinEdit::fixup(QString& input) const {
  input = QString::number(PullIntoRange(input));
}

int LevelSpinEdit::valueFromText(const QString& text) const {
  return PullIntoRange(text);
}

TFormSelect::TFormSelect(QWidget* parent) : QDialog(parent) {
  UseQtTranslation();
  setObjectName("FormSelect");
  setWindowTitle(QString());
  // The window has no caption; a screen reader names it after its command.
  setAccessibleName("选关");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFont(UiFont("Arial", 11));
  setFixedSize(202, 72);

  Button1 = new QPushButton("选择", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(112, 27, 64, 25);
  Button1->setDefault(true);
  Button1->setAutoDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  SPLevel = new LevelSpinEdit(this);
  SPLevel->setObjectName("SPLevel");
  SPLevel->setGeometry(24, 29, 68, 22);

  Label1 = new QLabel("选择从第几关开始玩(1~100):", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(24, 8, 149, 14);
  Label1->setBuddy(SPLevel);  // names the field for screen readers

  // The button comes first, so Enter confirms the level shown at once.
  setTabOrder(Button1, SPLevel);
  Button1->setFocus();
}

void TFormSelect::SetLevel(int levelNo) {
  SPLevel->setValue(levelNo);
}

int TFormSelect::Level() const {
  return SPLevel->value();
}

void TFormSelect::Button1Click() {
  // Leaving the field pulls a typed number into range before it is read.
  SPLevel->interpretText();
  accept();
}

}  // namespace cratory
