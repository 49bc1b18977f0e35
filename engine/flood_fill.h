#pragma once

#include <cstddef>
#include <vector>

#include "engine/direction.h"
#include "engine/game_state.h"

namespace cratory {

// The square next to `cell` in direction d (an index into kDirections), the
// board's squares numbered row * kCols + col from 0; -1 beyond the edge.
constexpr int BoardNeighbour(int cell, int d) {
  const int row = cell / kCols + kDirections[d].dRow;
  const int col = cell % kCols + kDirections[d].dCol;
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return -1;
  return row * kCols + col;
}

// The one flood fill: walks breadth first from start over cells numbered
// from 0. neighbour(cell, d) gives the cell next to cell in direction d (0 to
// 3, as in kDirections), or a negative number where there is none.
// enter(from, d, to) decides whether the walk goes on into `to`: it marks the
// cell reached and returns true, or returns false for a cell already reached
// or closed (the caller marks start itself). On return `order` holds every
// cell entered, start first, nearer cells before farther ones.
template <class Neighbour, class Enter>
void FloodFill(int start, std::vector<int>& order, Neighbour&& neighbour, Enter&& enter) {
  order.clear();
  order.push_back(start);
  for (std::size_t head = 0; head < order.size(); ++head) {
    const int from = order[head];
    for (int d = 0; d < static_cast<int>(kDirections.size()); ++d) {
      const int to = neighbour(from, d);
      if (to >= 0 && enter(from, d, to)) order.push_back(to);
    }
  }
}

}  // namespace cratory
