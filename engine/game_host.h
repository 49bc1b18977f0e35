#pragma once

#include <cstdint>
#include <string>

namespace cratory {

enum class Cue { Move, NoMove, PushBox, Over, BackBox, Retry };

// The cue's name, which is also its wave file's name without ".wav".
const char* CueName(Cue cue);

// Everything the rules do to the world outside the game state. The window
// implements it; tests put a recording fake in its place.
class GameHost {
 public:
  virtual ~GameHost() = default;
  // Called only while the sound is on; starts the cue and returns at once.
  virtual void PlayCue(Cue cue) = 0;
  virtual void ShowLevelText(const std::string& text) = 0;
  virtual void ShowMoveText(const std::string& text) = 0;
  virtual void SetUndoEnabled(bool enabled) = 0;
  // Redraws the whole board from the game state.
  virtual void DrawBoard() = 0;
  // Shows the result of a solved level and returns once the player closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Best move counts by key ("box7"); 0 or an unreadable value means none.
  // A write that fails throws, which ends the event that made it.
  virtual std::int32_t ReadBestCount(const std::string& key) = 0;
  virtual void WriteBestCount(const std::string& key, std::int32_t count) = 0;
};

}  // namespace cratory
