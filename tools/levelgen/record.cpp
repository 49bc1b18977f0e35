#include "tools/levelgen/record.h"

#include <algorithm>
#include <ctime>

#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

bool SolveForRecord(const Grid& grid, std::size_t mib, Figures* f, std::string* error) {
  Puzzle puzzle;
  if (!puzzle.Load(grid, error)) return false;
  const std::clock_t start = std::clock();
  SearchLimits limits;
  limits.maxBytes = mib << 20;
  const StagedResult staged = SolveStaged(puzzle, limits, limits);
  f->seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  f->mib = static_cast<double>(std::max(staged.byPushes.bytes, staged.byMoves.bytes)) / (1 << 20);
  const SolveResult& chosen = staged.chosen;
  if (chosen.status != SolveStatus::Solved) {
    *error = "no solution found within the budget";
    return false;
  }
  const std::string replay = ReplayThroughEngine(grid, chosen.solution);
  if (!replay.empty()) {
    *error = "the solver's answer fails in the game: " + replay;
    return false;
  }
  f->proof = staged.provenFor == Goal::Moves    ? Proof::Moves
             : staged.provenFor == Goal::Pushes ? Proof::Pushes
                                                : Proof::None;
  f->solution = chosen.solution;
  f->moves = chosen.moves;
  f->pushes = chosen.pushes;
  f->optimalPushes = staged.byPushes.status == SolveStatus::Solved ? staged.byPushes.pushes : 0;
  f->expanded = staged.byPushes.expanded;
  f->boxes = static_cast<int>(puzzle.Boxes().size());
  f->onTargets = static_cast<int>(std::count(grid.begin(), grid.end(), cratory::kBoxOnTarget));
  f->openCells = puzzle.CellCount();
  return true;
}

}  // namespace cratory::levelgen
