#include "tools/levelgen/solution_cover.h"

#include <vector>

#include "engine/direction.h"
#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

namespace {

// The solution played on the puzzle's cells: which box stands where (its
// index plus one, or 0), which cells were stood on, which boxes moved.
struct Play {
  const Puzzle& pz;
  std::vector<int> boxOn;
  std::vector<char> touched;
  std::vector<char> moved;
  int keeper;

  explicit Play(const Puzzle& puzzle)
      : pz(puzzle),
        boxOn(static_cast<std::size_t>(puzzle.CellCount()), 0),
        touched(boxOn.size(), 0),
        moved(puzzle.Boxes().size(), 0),
        keeper(puzzle.Keeper()) {
    for (std::size_t i = 0; i < pz.Boxes().size(); ++i) {
      boxOn[pz.Boxes()[i]] = static_cast<int>(i) + 1;
      touched[pz.Boxes()[i]] = 1;
    }
    touched[keeper] = 1;
  }

  // One letter: a walk in lower case, a push in capitals, as the game
  // takes them; false when the game would refuse it.
  bool Step(char letter) {
    const std::optional<Direction> dir = DirectionForLetter(letter);
    if (!dir) return false;
    int d = 0;
    while (kDirections[d] != *dir) ++d;
    const int next = pz.Neighbour(keeper, d);
    const bool push = letter >= 'A' && letter <= 'Z';
    if (next == Puzzle::kNoCell || (boxOn[next] != 0) != push) return false;
    if (push) {
      const int beyond = pz.Neighbour(next, d);
      if (beyond == Puzzle::kNoCell || boxOn[beyond] != 0) return false;
      moved[boxOn[next] - 1] = 1;
      boxOn[beyond] = boxOn[next];
      boxOn[next] = 0;
      touched[beyond] = 1;
    }
    keeper = next;
    touched[keeper] = 1;
    return true;
  }
};

}  // namespace

std::optional<SolutionCover> CoverOf(const Grid& grid, std::string_view solution,
                                     std::string* error) {
  Puzzle pz;
  if (!pz.Load(grid, error)) return std::nullopt;
  Play play(pz);
  for (std::size_t i = 0; i < solution.size(); ++i) {
    if (!play.Step(solution[i])) {
      if (error) *error = "letter " + std::to_string(i + 1) + " cannot be played";
      return std::nullopt;
    }
  }
  SolutionCover cover;
  cover.floor = pz.CellCount();
  for (char t : play.touched) cover.untouched += !t;
  for (std::size_t i = 0; i < pz.Boxes().size(); ++i) {
    cover.idleHomeBoxes += pz.IsTarget(pz.Boxes()[i]) && !play.moved[i];
  }
  return cover;
}

}  // namespace cratory::levelgen
