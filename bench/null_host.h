#pragma once

#include <string>

#include "engine/ports.h"

namespace cratory {

// A host that does nothing, so a benchmark times the rules alone.
class NullHost final : public GameView, public BestCountStore {
 public:
  void PlayCue(Cue) override {}
  void ShowLevelText(const std::string&) override {}
  void ShowMoveText(const std::string&) override {}
  void SetUndoEnabled(bool) override {}
  void DrawBoard(const Board&) override {}
  void ShowMessage(const std::string&) override {}
  std::int32_t ReadBestCount(std::int32_t) override { return 0; }
  void WriteBestCount(std::int32_t, std::int32_t) override {}
};

}  // namespace cratory
