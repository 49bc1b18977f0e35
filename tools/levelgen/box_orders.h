#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

// How a level stands to a player who takes each loose box once, in some
// order, straight onto a free target (one trip per box, see trips.h; boxes
// that start on a target stay there):
//   Idea     no order solves it: a box must be parked, moved twice or taken
//            off its target; that is the level's idea.
//   Forced   some order solves it, but few do (see kForcedShare): finding
//            the order is the puzzle.
//   Cleanup  most orders work: the level asks for walking, not thinking.
// An order is a sequence of the loose boxes; it solves the level when each
// box in turn has some trip (to any free target, by any path) after which
// the rest of the order can still be played.
enum class OrderClass { Idea, Forced, Cleanup, Unknown };

std::string_view OrderClassName(OrderClass c);

// Forced: at most this share of the orders solve the level, or exactly one
// does. A player trying sensible orders at random then fails at least nine
// times in ten; with two or three boxes, where a tenth of the orders is
// less than one, a single working order is forced as well.
inline constexpr double kForcedShare = 0.10;

struct OrderCount {
  OrderClass cls = OrderClass::Unknown;
  std::uint64_t solving = 0;  // orders that solve the level
  std::uint64_t orders = 0;   // every order: the loose boxes' factorial
  bool exact = true;          // false when the count stopped at its budget
};

// Counts the orders that solve the puzzle, looking at each position (boxes
// and the keeper's region) and each set of positions one prefix of an order
// may lead to only once. Gives up the count (exact false, class Unknown
// unless no order at all solves it) after `budget` positions.
OrderCount CountBoxOrders(const Puzzle& puzzle, std::size_t budget = 200'000);

}  // namespace cratory::levelgen
