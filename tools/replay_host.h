#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game.h"

namespace cratory {

// A host without a window: it records what the game would show and sound,
// and keeps best counts in memory for one run.
class ReplayHost final : public GameView, public BestCountStore {
 public:
  void PlayCue(Cue cue) override { cues.emplace_back(CueName(cue)); }
  void ShowLevelText(const std::string& text) override { levelText = text; }
  void ShowMoveText(const std::string& text) override { moveText = text; }
  void SetUndoEnabled(bool enabled) override { undoEnabled = enabled; }
  void DrawBoard(const Board&) override {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::int32_t ReadBestCount(std::int32_t levelNo) override {
    const auto it = best.find(levelNo);
    return it == best.end() ? 0 : it->second;
  }
  void WriteBestCount(std::int32_t levelNo, std::int32_t count) override { best[levelNo] = count; }

  std::vector<std::string> cues;
  std::vector<std::string> messages;
  std::vector<std::string> errors;  // what the error report would have shown
  std::string levelText;
  std::string moveText;
  bool undoEnabled = false;
  std::map<std::int32_t, std::int32_t> best;
};

// One key of a replay; errors propagate as they do out of an event handler.
void ReplayKey(Game& game, ReplayHost& host, char key);

// Plays KEYS: l u r d (either case) are the arrow keys, '-' clicks the undo
// button (ignored while it is disabled), anything else is another key.
void ReplayKeys(Game& game, ReplayHost& host, std::string_view keys);

// The state after a replay as one JSON object.
std::string ReplayJson(const Game& game, const ReplayHost& host);

}  // namespace cratory
