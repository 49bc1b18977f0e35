#pragma once

#include <cstdint>
#include <string>

#include "engine/game_state.h"

// What the rules need from the world outside the game state. The window and
// the settings file implement these; tests and tools put fakes in their place.
namespace cratory {

enum class Cue { Move, NoMove, PushBox, Over, BackBox, Retry };

// The cue's name, which is also its wave file's name without ".wav".
const char* CueName(Cue cue);

// What the player sees and hears.
class GameView {
 public:
  virtual ~GameView() = default;
  // Called only while the sound is on; starts the cue and returns at once.
  virtual void PlayCue(Cue cue) = 0;
  virtual void ShowLevelText(const std::string& text) = 0;
  virtual void ShowMoveText(const std::string& text) = 0;
  virtual void SetUndoEnabled(bool enabled) = 0;
  // Redraws the whole board.
  virtual void DrawBoard(const Board& board) = 0;
  // Shows the result of a solved level and returns once the player closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Tells a player who listens what a key did (MoveReport), once the board
  // it changed has been drawn and before a solved level's result. A view
  // nobody listens to leaves it.
  virtual void TellMove(const std::string& report) { (void)report; }
};

// The best move count of every level, kept between runs.
class BestCountStore {
 public:
  virtual ~BestCountStore() = default;
  // 0 or an unreadable value means none.
  virtual std::int32_t ReadBestCount(std::int32_t levelNo) = 0;
  // A write that fails throws, which ends the event that made it.
  virtual void WriteBestCount(std::int32_t levelNo, std::int32_t count) = 0;
};

}  // namespace cratory
