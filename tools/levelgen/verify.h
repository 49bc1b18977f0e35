#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/game.h"
#include "engine/level_notation.h"

namespace cratory::levelgen {

// Plays a solution through the game's own rules on the given grid: every
// lower-case letter must walk, every capital must push, and no box may be
// left off target at the end (nor earlier). Returns an empty string on
// success, otherwise what went wrong and at which letter.
std::string ReplayThroughEngine(const Grid& grid, std::string_view solution);

// The same on a game whose level has just been loaded; the game is left in
// the position the solution reaches.
std::string PlaySolution(Game& game, std::string_view solution);

// Reads a solutions file: one line per level, its number, a tab and the
// solution. Blank lines and lines starting with ';' are skipped.
std::optional<std::map<int, std::string>> ParseSolutions(std::string_view text, std::string* error);

}  // namespace cratory::levelgen
