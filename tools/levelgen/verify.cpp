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
  Game game(host, host, store);
  game.LoadLevel(1);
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
    const std::optional<Direction> d = DirectionForLetter(c);
    if (!d) {
      return "letter " + std::to_string(i + 1) + " ('" + std::string(1, c) + "') is not a move";
    }
    const bool push = c >= 'A' && c <= 'Z';
    const MoveOutcome outcome = game.TryMove(*d);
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

std::string_view ProofName(Proof proof) {
  switch (proof) {
    case Proof::Moves:
      return "moves";
    case Proof::Pushes:
      return "pushes";
    case Proof::None:
      return "best";
  }
  return "";
}

std::optional<std::map<int, StoredSolution>> ParseSolutions(std::string_view text,
                                                            std::string* error) {
  std::map<int, StoredSolution> out;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  for (const std::string_view line : SplitLines(text)) {
    ++lineNo;
    if (line.empty() || line.front() == ';') continue;
    const std::size_t tab = line.find('\t');
    int level = 0;
    const auto [ptr, ec] =
        std::from_chars(line.data(), line.data() + std::min(tab, line.size()), level);
    if (tab == std::string_view::npos || ec != std::errc() || ptr != line.data() + tab) {
      return fail("expected a level number, a tab and a solution");
    }
    std::string_view keys = line.substr(tab + 1);
    StoredSolution stored;
    const std::size_t second = keys.find('\t');
    if (second != std::string_view::npos) {
      const std::string_view mark = keys.substr(second + 1);
      keys = keys.substr(0, second);
      if (mark == ProofName(Proof::Moves)) {
        stored.proof = Proof::Moves;
      } else if (mark == ProofName(Proof::Pushes)) {
        stored.proof = Proof::Pushes;
      } else if (mark != ProofName(Proof::None)) {
        return fail("unknown proof '" + std::string(mark) + "'; expected moves, pushes or best");
      }
    }
    stored.keys = std::string(keys);
    if (!out.emplace(level, std::move(stored)).second) {
      return fail("level " + std::to_string(level) + " appears twice");
    }
  }
  return out;
}

ProofCheck CheckProof(const Grid& grid, const StoredSolution& stored, std::size_t maxExpanded,
                      const SearchAids& aids) {
  ProofCheck check;
  if (stored.proof == Proof::None) {
    check.outcome = ProofCheck::Confirmed;
    return check;
  }
  Puzzle puzzle;
  std::string error;
  if (!puzzle.Load(grid, &error)) {
    check.outcome = ProofCheck::Wrong;
    check.why = error;
    return check;
  }
  const std::string plays = ReplayThroughEngine(grid, stored.keys);
  if (!plays.empty()) {
    check.outcome = ProofCheck::Wrong;
    check.why = "its solution fails: " + plays;
    return check;
  }
  int moves = 0;
  int pushes = 0;
  CountSolution(stored.keys, &moves, &pushes);
  const bool byMoves = stored.proof == Proof::Moves;
  const int have = byMoves ? moves : pushes;
  // The search keeps only positions that could still lead to a shorter
  // solution: finding none proves the stored one the fewest, and it never
  // wades through the many positions that tie it.
  SolveOptions options;
  options.goal = byMoves ? Goal::Moves : Goal::Pushes;
  options.aids = aids;
  options.knownLength = static_cast<std::uint32_t>(have);
  options.limits.maxExpanded = maxExpanded;
  options.limits.countHeld = true;
  const SolveResult shorter = Solve(puzzle, options);
  if (shorter.status == SolveStatus::Unsolvable) {
    check.outcome = ProofCheck::Confirmed;
    return check;
  }
  if (shorter.status != SolveStatus::Solved) {
    check.outcome = ProofCheck::TooSlow;
    return check;
  }
  const char* unit = byMoves ? "moves" : "pushes";
  check.outcome = ProofCheck::Wrong;
  check.why = "marked fewest " + std::string(unit) + " with " + std::to_string(have) + ", but " +
              std::to_string(byMoves ? shorter.moves : shorter.pushes) + " suffice";
  return check;
}

}  // namespace cratory::levelgen
