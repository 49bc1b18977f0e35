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

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;
};

// The level chooser. exec() answers Accepted when the player confirmed the
// level shown with the button (Button1); closing it any other way drops the
// choice. The number field is SPLevel, its caption Label1.
class TFormSelect final : public QDialog {
 public:
  explicit TFormSelect(QWidget* parent);

  // The level shown, pulled into 1 to 100.
  void SetLevel(int levelNo);
  int Level() const;

 private:
  void Button1Click();

  QPushButton* Button1 = nullptr;
  LevelSpinEdit* SPLevel = nullptr;
  QLabel* Label1 = nullptr;
};

}  // namespace cratory
