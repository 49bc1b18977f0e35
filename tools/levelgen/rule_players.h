#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/level_notation.h"

namespace cratory::levelgen {

// Players with one rule and no plan: each takes one loose box at a time
// straight onto a free target (a trip, see trips.h), choosing among all the
// trips it could take by its rule, with one step of look-ahead: it never
// takes a trip after which no box could make another while the level is
// unsolved. A level a player like this solves asks for no idea.
struct RulePlayer {
  std::string_view name;    // as the report prints it
  std::string_view letter;  // one letter, for the report's column
};

// The family, in the order the report lists them:
//   shortest   the trip with the fewest pushes
//   deepest    the target farthest from the keeper's start (walking, boxes
//              aside): a store room filled from the back
//   enclosed   the target with the most walls and boxes among its eight
//              neighbours: corners and pockets first
//   farthest   the box farthest from the keeper (walking, boxes aside)
//   nearest    the box nearest the keeper
//   hardest    the box whose shortest trip is longest, by that trip
//   longest    the trip with the most pushes
// Ties go to fewer pushes, then to the lower cell.
const std::vector<RulePlayer>& RulePlayers();

// The keys player `index` plays on the grid, replayed through the game's own
// rules; empty unless they solve the level there.
std::string PlayRule(const Grid& grid, std::size_t index);

// Which players solve the level, one flag per player in RulePlayers() order.
std::vector<bool> RulePlayersSolving(const Grid& grid);

}  // namespace cratory::levelgen
