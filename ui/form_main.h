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
#include "environment/settings.h"
#include "environment/sound.h"
#include "ui/sprites.h"

namespace cratory {

// The board picture: shows the one 480 x 420 image all drawing goes into.
class BoardView final : public QWidget {
 public:
  explicit BoardView(QWidget* parent);
  // Runs once, just after the first frame is on screen.
  void AfterFirstFrame(std::function<void()> run) { afterFirstFrame_ = std::move(run); }
  QImage& Picture() { return picture_; }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  std::function<void()> afterFirstFrame_;
};

// The main window. It holds the game and carries out what the rules ask of
// the outside world; it has no rule of its own.
class TFormMain final : public QMainWindow, private GameView, private BestCountStore {
 public:
  // appDir is the folder of the sounds; settings and sound outlive the window.
  TFormMain(std::string appDir, Settings& settings, SoundOutput& sound, QWidget* parent = nullptr);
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
  bool SettingsOpen() const { return settings_ != nullptr; }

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
  // GameView
  void PlayCue(Cue cue) override;
  void ShowLevelText(const std::string& text) override;
  void ShowMoveText(const std::string& text) override;
  void SetUndoEnabled(bool enabled) override;
  void DrawBoard(const Board& board) override;
  void ShowMessage(const std::string& text) override;
  // BestCountStore, kept in the settings file
  std::int32_t ReadBestCount(std::int32_t levelNo) override;
  void WriteBestCount(std::int32_t levelNo, std::int32_t count) override;

  void BuildToolBar();
  QToolButton* AddButton(const QString& caption, int image, void (TFormMain::*handler)());
  void AddSeparator(int width);

  Game game_{*this, *this};
  SpriteSet sprites_;
  std::string appDir_;
  Settings* settings_;  // null once the window has closed
  SoundOutput& sound_;
  QString updateUrl_;
};

// Runs one event handler; an error it raises is shown in the error report and
// goes no further, so nothing ever unwinds through Qt.
bool RunHandler(QWidget* owner, const std::function<void()>& handler);

// Text that may hold file names as the system gave them (an error naming the
// settings file), decoded with the platform's file-name codec. A byte that the
// codec can't decode shows as \xNN, so the name shown is still exact.
QString DecodeFileNames(const std::string& text);

// Shows an error the way the application reports errors: error icon, the
// application's title as caption, a full stop added where needed.
void ShowErrorReport(QWidget* owner, const std::string& message);

// The caption of every message box.
QString ApplicationTitle();

}  // namespace cratory
