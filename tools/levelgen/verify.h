#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/game.h"
#include "engine/level_notation.h"
#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

// Plays a solution through the game's own rules on the given grid: every
// lower-case letter must walk, every capital must push, and no box may be
// left off target at the end (nor earlier). Returns an empty string on
// success, otherwise what went wrong and at which letter.
std::string ReplayThroughEngine(const Grid& grid, std::string_view solution);

// The same on a game whose level has just been loaded; the game is left in
// the position the solution reaches.
std::string PlaySolution(Game& game, std::string_view solution);

// What a stored solution is proven to be fewest in.
enum class Proof {
  None,    // only that it solves the level: the best known
  Pushes,  // the fewest pushes; some solution may need fewer moves
  Moves,   // the fewest moves
};

// The word a solutions file writes for a proof: "moves", "pushes" or "best"
// (the best solution known, proven fewest in neither).
std::string_view ProofName(Proof proof);

struct StoredSolution {
  std::string keys;
  Proof proof = Proof::None;
};

// Reads a solutions file: one line per level, its number, a tab and the
// solution, then optionally a tab and the proof ("moves", "pushes" or "best";
// none at all reads as "best"). Blank
// lines and lines starting with ';' are skipped.
std::optional<std::map<int, StoredSolution>> ParseSolutions(std::string_view text,
                                                            std::string* error);

// A stored solution's proof checked by solving its level again.
struct ProofCheck {
  enum Outcome { Confirmed, TooSlow, Wrong } outcome = TooSlow;
  std::string why;  // for Wrong
};
// Confirmed when the solution plays and the search, held to maxExpanded
// positions, finds none shorter; TooSlow when it could not finish in that;
// Wrong, saying why, when a shorter one exists or the solution fails. A
// solution without a proof claims nothing and is Confirmed.
ProofCheck CheckProof(const Grid& grid, const StoredSolution& stored, std::size_t maxExpanded,
                      const SearchAids& aids = {});

}  // namespace cratory::levelgen
