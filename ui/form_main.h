#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>
#include <QToolBar>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/game.h"
#include "environment/settings.h"
#include "environment/sound/sound_output.h"
#include "ui/board_view.h"

namespace cratory {

// The main window. It holds the game, shows it and forwards the player's keys
// and clicks to it; it has no rule of its own. Its parts carry the names the
// rest of the game knows them by as object names: the toolbar buttons
// TBLevel, TBStart, TBUndo, TBSound, TBUpdate, TBHelp, TBAbout and TBQuit in
// ToolBar1, the board bkground, and the status line StatusBar1 with its
// panels Panel0 and Panel1.
class TFormMain final : public QMainWindow, private GameView {
 public:
  // Settings and sound outlive the window.
  TFormMain(Settings& settings, SoundOutput& sound, QWidget* parent = nullptr);
  ~TFormMain() override;

  const GameState& State() const { return game_.State(); }
  const QString& UpdateUrl() const { return updateUrl_; }
  bool SettingsOpen() const { return settings_ != nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  using Handler = void (TFormMain::*)();

  // Building the window, in the order the constructor runs them.
  void SetUpWindow();
  void BuildToolBar();
  QAction* AddCommand(const char* name, const QString& caption, int image, Handler handler);
  void AddGap(int width);
  void BuildBoard();
  void BuildStatusLine();
  void KeepKeysOnWindow();
  void DescribeBoard();
  void StartWaitingCue();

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

  // GameView
  void PlayCue(Cue cue) override;
  void ShowLevelText(const std::string& text) override;
  void ShowMoveText(const std::string& text) override;
  void SetUndoEnabled(bool enabled) override;
  void DrawBoard(const Board& board) override;
  void ShowMessage(const std::string& text) override;
  void TellMove(const std::string& report) override;

  QToolBar* ToolBar1 = nullptr;
  QAction* undoAction_ = nullptr;   // enabled while there is a move to take back
  QAction* soundAction_ = nullptr;  // checked while the sound is on
  BoardView* bkground = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* Panel0 = nullptr;
  QLabel* Panel1 = nullptr;

  Game game_;           // its best counts are kept in the settings file
  Settings* settings_;  // null once the window has closed
  // False when the settings file could not be read at start: the close then
  // leaves the level and the sound switch kept there as they are.
  bool knowsSavedValues_ = true;
  SoundOutput& sound_;
  // The cue raised by the event being handled, started once its frame is on
  // screen.
  std::optional<Cue> waitingCue_;
  QString updateUrl_;
};

}  // namespace cratory
