#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/level_notation.h"

namespace cratory {

// What a built-in level must satisfy before the game may load it. The rules
// are numbered so a report can say which one broke:
//   1  only the codes 0 1 2 3 4 7 57
//   2  exactly one keeper, standing on floor and facing down (57)
//   3  as many loose boxes (3) as free targets (4), 1 to 30 of each
//   4  the border ring holds only outside and wall
//   5  every open cell is reachable from the keeper and none touches outside
struct LevelProblem {
  int rule = 0;
  std::string what;
};

// Every broken rule, in rule order; empty when the level is sound.
std::vector<LevelProblem> CheckLevel(const Grid& grid);

}  // namespace cratory
