#include "tools/levelgen/verify.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "engine/game.h"
#include "engine/texts.h"
#include "tools/replay_host.h"

namespace cratory::levelgen {

namespace {

// A store holding one record under the name of level 1.
class SingleLevelStore final : public LevelStore {
 public:
  explicit SingleLevelStore(const Grid& grid) {
    const auto bytes = EncodeRecord(grid);
    bytes_.assign(bytes.begin(), bytes.end());
  }
  std::optional<RecordBytes> Find(std::string_view type, std::string_view name) const override {
    if (!EqualsIgnoringCase(type, kLevelType) || !EqualsIgnoringCase(name, BoxName(1))) {
      return std::nullopt;
    }
    return RecordBytes(bytes_.data(), bytes_.size());
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::string ReplayThroughEngine(const Grid& grid, std::string_view solution) {
  SingleLevelStore store(grid);
  ReplayHost host;
  Game game(host, store);
  game.State().LevelNo = 1;
  game.LoadLevel();
  GameState& s = game.State();
  if (s.PlayerRow == 0) {
    // A load only places a keeper standing on floor; one that starts on a
    // target (allowed in files given to the solver) is placed here.
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        if (IsKeeper(s.board.At(row, col))) s.PlayerRow = row, s.PlayerCol = col;
      }
    }
    if (s.PlayerRow == 0) return "the level has no keeper";
  }
  return PlaySolution(game, solution);
}

std::string PlaySolution(Game& game, std::string_view solution) {
  GameState& s = game.State();
  if (s.BoxesLeft == 0) return "the level starts solved";
  for (std::size_t i = 0; i < solution.size(); ++i) {
    const char c = solution[i];
    int dRow = 0;
    int dCol = 0;
    switch (c) {
      case 'u':
      case 'U':
        dRow = -1;
        break;
      case 'd':
      case 'D':
        dRow = 1;
        break;
      case 'l':
      case 'L':
        dCol = -1;
        break;
      case 'r':
      case 'R':
        dCol = 1;
        break;
      default:
        return "letter " + std::to_string(i + 1) + " ('" + std::string(1, c) + "') is not a move";
    }
    const bool push = c >= 'A' && c <= 'Z';
    const MoveOutcome outcome = game.TryMove(dRow, dCol);
    const MoveOutcome wanted = push ? MoveOutcome::Pushed : MoveOutcome::Walked;
    if (outcome != wanted) {
      const char* got = outcome == MoveOutcome::Blocked  ? "was blocked"
                        : outcome == MoveOutcome::Pushed ? "pushed a box"
                                                         : "only walked";
      return "letter " + std::to_string(i + 1) + " ('" + std::string(1, c) + "') " + got;
    }
    if (s.BoxesLeft == 0 && i + 1 != solution.size()) {
      return "solved already after letter " + std::to_string(i + 1);
    }
  }
  if (s.BoxesLeft != 0) {
    return std::to_string(s.BoxesLeft) + " boxes still off target at the end";
  }
  return "";
}

std::optional<std::map<int, std::string>> ParseSolutions(std::string_view text,
                                                         std::string* error) {
  std::map<int, std::string> out;
  int lineNo = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++lineNo;
    if (line.empty() || line.front() == ';') continue;
    const std::size_t tab = line.find('\t');
    int level = 0;
    const auto [ptr, ec] =
        std::from_chars(line.data(), line.data() + std::min(tab, line.size()), level);
    if (tab == std::string_view::npos || ec != std::errc() || ptr != line.data() + tab) {
      if (error)
        *error =
            "line " + std::to_string(lineNo) + ": expected a level number, a tab and a solution";
      return std::nullopt;
    }
    if (!out.emplace(level, std::string(line.substr(tab + 1))).second) {
      if (error)
        *error = "line " + std::to_string(lineNo) + ": level " + std::to_string(level) +
                 " appears twice";
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace cratory::levelgen
