#pragma once

#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

// A player without foresight, the measure of a level too plain to keep: it
// takes one loose box at a time and pushes it by the fewest pushes to the
// nearest free target, never touching a box already home. Of the boxes it
// could take it takes the one with the shortest way, unless afterwards no
// loose box could be taken home: that one step it looks ahead. True when it
// solves the level.
bool GreedySolves(const Puzzle& puzzle);

}  // namespace cratory::levelgen
