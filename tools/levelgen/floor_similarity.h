#pragma once

#include <utility>
#include <vector>

#include "engine/level_notation.h"

namespace cratory::levelgen {

// How much the open floor of two levels overlaps: the squares they share
// over the squares either has, at best over the eight turns and mirrors and
// shifts of up to two squares. 1 for the same floor. The one measure of two
// levels looking alike: the generator, `slot`, the report and `measure`
// all use it.
double FloorOverlap(const Grid& a, const Grid& b);

// Pairs of levels (1-based, the first the lower) whose floors overlap
// `share` or more.
std::vector<std::pair<int, int>> SimilarPairs(const std::vector<Grid>& grids, double share);

}  // namespace cratory::levelgen
