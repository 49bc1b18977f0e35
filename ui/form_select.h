#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace cratory {

// The level number field: whole numbers 1 to 100, typed digits with at most a
// leading sign; whatever is typed is pulled into range when the field is left,
// an empty or unreadable entry becoming 1.
class LevelSpinEdit final : public QSpinBox {
 public:
  explicit LevelSpinEdit(QWidget* parent);
  int Tag = 0;  // 1 once the player confirmed the choice

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;
};

// The level chooser.
class TFormSelect final : public QDialog {
 public:
  explicit TFormSelect(QWidget* parent);

  QPushButton* Button1 = nullptr;
  LevelSpinEdit* SPLevel = nullptr;
  QLabel* Label1 = nullptr;

  void Button1Click();
};

}  // namespace cratory
