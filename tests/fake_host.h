/*
 * RecordingHost implements GameHost by appending one text line to log for each call, in call
 * order, and keeps the latest level text, move text, undo state, messages and best counts so tests
 * can inspect them afterwards. FakeStore implements LevelStore by serving byte records that the
 * test puts into its map.
 */
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game.h"

namespace cratory::testing {

// Records every effect of the rules, in order, as one line each.
class RecordingHost final : public GameHost {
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
  void DrawBoard() override { log.push_back("draw"); }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    log.push_back("message");
  }
  std::int32_t ReadBestCount(const std::string& key) override {
    log.push_back("read " + key);
    const auto it = best.find(key);
    // A key that was never written reads as 0.
    return it == best.end() ? 0 : it->second;
  }
  void WriteBestCount(const std::string& key, std::int32_t count) override {
    log.push_back("write " + key + "=" + std::to_string(count));
    // The attempt is logged before the throw, so with failWrites set the log shows the write while
    // best stays unchanged.
    if (failWrites) throw std::runtime_error("Unable to write to /nowhere/Cratory.ini");
    best[key] = count;
  }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::string levelText;
  std::string moveText;
  bool undoEnabled = false;
  bool failWrites = false;
  std::map<std::string, std::int32_t> best;
};

// A store that serves records given by the test, for shapes the built-in
// levels never have.
class FakeStore final : public LevelStore {
 public:
  std::optional<RecordBytes> Find(std::string_view type, std::string_view name) const override {
    // Only the type BBK is served, matched ignoring case; any other type finds nothing.
    if (!EqualsIgnoringCase(type, "BBK")) return std::nullopt;
    // Names match ignoring case, and the first match in map order wins, so keys differing only in
    // case shadow one another.
    for (const auto& [n, bytes] : records) {
      if (EqualsIgnoringCase(n, name)) return RecordBytes(bytes.data(), bytes.size());
    }
    return std::nullopt;
  }
  std::map<std::string, std::vector<std::uint8_t>> records;
};

}  // namespace cratory::testing
