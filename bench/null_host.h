#pragma once

#include <string>

#include "engine/game_host.h"

namespace cratory {

// A host that does nothing, so a benchmark times the rules alone.
class NullHost final : public GameHost {
 public:
  void PlayCue(Cue) override {}
  void ShowLevelText(const std::string&) override {}
  void ShowMoveText(const std::string&) override {}
  void SetUndoEnabled(bool) override {}
  void DrawBoard() override {}
  void ShowMessage(const std::string&) override {}
  std::int32_t ReadBestCount(const std::string&) override { return 0; }
  void WriteBestCount(const std::string&, std::int32_t) override {}
};

}  // namespace cratory
