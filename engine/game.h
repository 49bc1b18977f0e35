#pragma once

#include <cstdint>
#include <optional>

#include "engine/direction.h"
#include "engine/game_state.h"
#include "engine/level_store.h"
#include "engine/ports.h"

namespace cratory {

// What KeyDown is given for any key but the four arrows.
inline constexpr std::optional<Direction> kOtherKey = std::nullopt;

// The game in progress and every rule of play. Each public operation is one
// player event and runs its effects on the view in the order the player sees
// them. Errors (a missing record, a refused write) are thrown and end the event.
class Game {
 public:
  Game(GameView& view, BestCountStore& bestCounts, const LevelStore& store = BuiltinLevels())
      : view_(view), bestCounts_(bestCounts), store_(store) {}

  GameState& State() { return state_; }
  const GameState& State() const { return state_; }

  // Start-up: an empty board, drawn once before any level is loaded.
  void ClearBoard();
  // Start-up: the level and sound switch restored from the settings file,
  // the level loaded and drawn. No cue plays.
  void Start(std::int32_t levelNo, bool soundOn);

  // Makes level levelNo (clamped into 1..100) the game in progress. Does not
  // draw and does not touch the undo record.
  void LoadLevel(std::int32_t levelNo);

  // The sound switch.
  void SetSoundOn(bool on) { state_.SoundOn = on; }

  // The rule step alone: changes the state, raises no effect.
  MoveOutcome TryMove(const Direction& d);

  // A key press on the main window: an arrow key's direction, or kOtherKey.
  void KeyDown(std::optional<Direction> arrow);

  // The undo button. Ignored without an undo record, when the button is off.
  void Undo();

  // Runs after a move once no loose box is left.
  void CompleteLevel();

  // The restart button: the current level from its start.
  void Restart();

  // A confirmed choice in the level chooser; a different level restarts there.
  void ChooseLevel(std::int32_t levelNo);

  // Puts the cue out when the sound is on.
  void PlayCue(Cue cue);

 private:
  void ClearUndoRecord();
  void ReloadFromStart(std::int32_t levelNo);
  void PutKeeperBack();
  void TakeBackPush();

  GameView& view_;
  BestCountStore& bestCounts_;
  const LevelStore& store_;
  GameState state_;
};

}  // namespace cratory
