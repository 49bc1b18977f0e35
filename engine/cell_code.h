#pragma once

#include <cstdint>

#include "engine/direction.h"

namespace cratory {

// A square of the board. Level records, the board and the drawing all share
// these 32-bit values, so they stay plain integers rather than an enum class.
using CellCode = std::int32_t;

inline constexpr CellCode kOutside = 0;
inline constexpr CellCode kWall = 1;
inline constexpr CellCode kFloor = 2;
inline constexpr CellCode kBoxOnFloor = 3;
inline constexpr CellCode kTarget = 4;
inline constexpr CellCode kBoxOnTarget = 7;
inline constexpr CellCode kKeeperOnFloorFirst = 51;
inline constexpr CellCode kKeeperOnFloorLast = 58;
inline constexpr CellCode kKeeperOnTargetFirst = 61;
inline constexpr CellCode kKeeperOnTargetLast = 68;
// The keeper as levels start: on floor, facing down, frame 1.
inline constexpr CellCode kKeeperStart = 57;
inline constexpr CellCode kKeeperStartFrame2 = 58;
// The same keeper on a target: where an undo puts it back onto a target, and
// what the notation's '+' reads as.
inline constexpr CellCode kKeeperStartOnTarget = 67;

inline constexpr bool IsKeeperOnFloor(CellCode c) {
  return c >= kKeeperOnFloorFirst && c <= kKeeperOnFloorLast;
}
inline constexpr bool IsKeeperOnTarget(CellCode c) {
  return c >= kKeeperOnTargetFirst && c <= kKeeperOnTargetLast;
}
inline constexpr bool IsKeeper(CellCode c) {
  return IsKeeperOnFloor(c) || IsKeeperOnTarget(c);
}

// The code of a keeper that has just moved: always frame 1, facing the way
// of the move.
inline constexpr CellCode KeeperCode(const Direction& d, bool onTarget) {
  return (onTarget ? 64 : 54) + 3 * d.dRow + d.dCol;
}

}  // namespace cratory
