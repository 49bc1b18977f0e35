/*
 * Stands in for both the game view and the best-count store, turning every call into one line of
 * `log`, so a test can check the exact order of effects. It also keeps the latest level text, move
 * text, undo state and shown messages for direct checks. Best counts sit in a map by level number,
 * and a level never written reads as 0. Setting `failWrites` makes `WriteBestCount` log the
 * attempt and then throw before the map changes. `FakeStore` serves test-given records under type
 * BBK, matching type and name without regard to case.
 */
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game.h"

namespace cratory::testing {

// Records every effect of the rules on the view and on the best counts, in
// order, as one line each.
class RecordingHost final : public GameView, public BestCountStore {
 public:
  void PlayCue(Cue cue) override { log.push_back(std::string("cue ") + CueName(cue)); }
  void ShowLevelText(const std::string& text) override {
    levelText = text;
    log.push_back("level " + text);
  }
  void ShowMoveText(const std::string& text) override {
    moveText = text;
    log.push_back("moves " + text);
  }
  void SetUndoEnabled(bool enabled) override {
    undoEnabled = enabled;
    log.push_back(enabled ? "undo on" : "undo off");
  }
  void DrawBoard(const Board&) override { log.push_back("draw"); }
  void TellMove(const std::string& report) override { log.push_back("tell " + report); }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    log.push_back("message");
  }
  std::int32_t ReadBestCount(std::int32_t levelNo) override {
    log.push_back("read box" + std::to_string(levelNo));
    const auto it = best.find(levelNo);
    return it == best.end() ? 0 : it->second;
  }
  void WriteBestCount(std::int32_t levelNo, std::int32_t count) override {
    // The write is logged before the failure check, so a failing write still appears in the log
    // while `best` keeps its earlier value.
    log.push_back("write box" + std::to_string(levelNo) + "=" + std::to_string(count));
    if (failWrites) throw std::runtime_error("Unable to write to /nowhere/Cratory.ini");
    best[levelNo] = count;
  }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::string levelText;
  std::string moveText;
  bool undoEnabled = false;
  bool failWrites = false;
  std::map<std::int32_t, std::int32_t> best;  // by level number
};

// A store that serves records given by the test, for shapes the built-in
// levels never have.
class FakeStore final : public LevelStore {
 public:
  std::optional<RecordBytes> Find(std::string_view type, std::string_view name) const override {
    if (!EqualsIgnoringCase(type, "BBK")) return std::nullopt;
    // Names are compared ignoring case, so if two keys differ only in case, the first in the map's
    // sorted order is returned.
    for (const auto& [n, bytes] : records) {
      if (EqualsIgnoringCase(n, name)) return RecordBytes(bytes.data(), bytes.size());
    }
    return std::nullopt;
  }
  std::map<std::string, std::vector<std::uint8_t>> records;
};

}  // namespace cratory::testing
