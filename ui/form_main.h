#pragma once

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/game.h"
#include "environment/ini_file.h"
#include "environment/sound.h"
#include "ui/sprites.h"

namespace cratory {

// The board picture: shows the one 480 x 420 image all drawing goes into.
class BoardView final : public QWidget {
 public:
  explicit BoardView(QWidget* parent);
  QImage& Picture() { return picture_; }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// The main window. It holds the game and carries out what the rules ask of
// the outside world; it has no rule of its own.
class TFormMain final : public QMainWindow, private GameHost {
 public:
  // sound may be replaced (tests record cues); by default the mixer plays them.
  explicit TFormMain(std::unique_ptr<SoundOutput> sound = nullptr, QWidget* parent = nullptr);
  ~TFormMain() override;

  // Components, under the names the rest of the game knows them by.
  QStatusBar* StatusBar1 = nullptr;
  BoardView* bkground = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* TBStart = nullptr;
  QToolButton* TBSound = nullptr;
  QToolButton* TBAbout = nullptr;
  QToolButton* TBQuit = nullptr;
  QToolButton* TBUndo = nullptr;
  QToolButton* TBLevel = nullptr;
  QToolButton* TBHelp = nullptr;
  QToolButton* TBUpdate = nullptr;
  QLabel* Panel0 = nullptr;
  QLabel* Panel1 = nullptr;

  const GameState& State() const { return game_.State(); }
  const std::string& AppDir() const { return appDir_; }
  const QString& UpdateUrl() const { return updateUrl_; }
  bool SettingsOpen() const { return settings_.has_value(); }

  // Event handlers.
  void FormCreate();
  void formKeyDown(QKeyEvent* event);
  bool FormClose();  // false when an error kept the window open
  void TBStartClick();
  void TBLevelClick();
  void TBUndoClick();
  void TBSoundClick();
  void TBUpdateClick();
  void TBHelpClick();
  void TBAboutClick();
  void TBQuitClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // GameHost
  void PlayCue(Cue cue) override;
  void ShowLevelText(const std::string& text) override;
  void ShowMoveText(const std::string& text) override;
  void SetUndoEnabled(bool enabled) override;
  void DrawBoard() override;
  void ShowMessage(const std::string& text) override;
  std::int32_t ReadBestCount(const std::string& key) override;
  void WriteBestCount(const std::string& key, std::int32_t count) override;

  void BuildToolBar();
  QToolButton* AddButton(const QString& caption, int image, void (TFormMain::*handler)());
  void AddSeparator(int width);

  Game game_{*this};
  SpriteSet sprites_;
  std::string appDir_;
  std::optional<IniFile> settings_;
  QString updateUrl_;
  std::unique_ptr<SoundOutput> sound_;
};

// Runs one event handler; an error it raises is shown in the error report and
// goes no further, so nothing ever unwinds through Qt.
bool RunHandler(QWidget* owner, const std::function<void()>& handler);

// Shows an error the way the application reports errors: error icon, the
// application's title as caption, a full stop added where needed.
void ShowErrorReport(QWidget* owner, const std::string& message);

// The caption of every message box.
QString ApplicationTitle();

}  // namespace cratory
