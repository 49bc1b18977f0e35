#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/level_notation.h"

namespace cratory::levelgen {

// What a stored solution leaves untouched: the measure of decoration and of
// floor a room could do without.
struct SolutionCover {
  int floor = 0;  // open cells of the level
  // Open cells on which neither the keeper nor any box ever stands, start
  // and end included.
  int untouched = 0;
  // Boxes that start on a target and that the solution never pushes. The
  // solution shows they need not move; a box it does push may still not
  // need to (a solution proven fewest in moves pushes one only when that
  // saves moves), so this never overstates.
  int idleHomeBoxes = 0;

  double UnusedShare() const { return floor ? static_cast<double>(untouched) / floor : 0; }
};

// Plays the solution's letters on the grid (walks and pushes as the game
// does them); empty, and *error said, when a letter cannot be played.
std::optional<SolutionCover> CoverOf(const Grid& grid, std::string_view solution,
                                     std::string* error);

}  // namespace cratory::levelgen
