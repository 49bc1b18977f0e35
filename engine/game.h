#pragma once

#include <cstdint>

#include "engine/game_host.h"
#include "engine/game_state.h"
#include "engine/level_store.h"

namespace cratory {

enum class MoveOutcome { Blocked, Walked, Pushed };

// The keys the game tells apart; the window maps its own key codes onto these.
enum class Key { Left, Up, Right, Down, Other };

// The game in progress and every rule of play. Each public operation is one
// player event and runs its effects on the host in the order the player sees
// them. Errors (a missing record, a refused write) are thrown and end the event.
class Game {
 public:
  Game(GameHost& host, const LevelStore& store = BuiltinLevels()) : host_(host), store_(store) {}

  GameState& State() { return state_; }
  const GameState& State() const { return state_; }

  // Start-up: an empty board, drawn once before any level is loaded.
  void ClearBoard();
  // Start-up: the level and sound switch restored from the settings file,
  // the level loaded and drawn. No cue plays.
  void Start(std::int32_t levelNo, bool soundOn);

  // Makes level LevelNo (clamped into 1..100) the game in progress. Does not
  // draw and does not touch the undo record.
  void LoadLevel();

  // The rule step alone: changes the state, raises no effect.
  MoveOutcome TryMove(int dRow, int dCol);

  // A key press on the main window.
  void KeyDown(Key key);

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

  GameHost& host_;
  const LevelStore& store_;
  GameState state_;
};

}  // namespace cratory
