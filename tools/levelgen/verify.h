#pragma once

#include <string>
#include <string_view>

#include "engine/level_notation.h"

namespace cratory::levelgen {

// Plays a solution through the game's own rules on the given grid: every
// lower-case letter must walk, every capital must push, and no box may be
// left off target at the end (nor earlier). Returns an empty string on
// success, otherwise what went wrong and at which letter.
std::string ReplayThroughEngine(const Grid& grid, std::string_view solution);

}  // namespace cratory::levelgen
