#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/cell_code.h"
#include "engine/direction.h"

// Every text the rules show the player, in UTF-8, in one place.
namespace cratory {

std::string LevelText(std::int32_t levelNo);
std::string MoveText(std::int32_t moveCount);

enum class Outcome { Record, Equal, ShortOfRecord };

// The two-line result of a solved level; the lines are parted by a carriage
// return alone.
std::string ResultMessage(std::int32_t best, std::int32_t moveCount, Outcome outcome);

// What stands on a square, as a screen reader names it: "墙", "地板", "目标",
// "箱子", "目标上的箱子", "搬运工" or "目标上的搬运工". Empty for a square
// outside the warehouse and for a code no valid board holds, which show
// nothing to tell.
std::string CellName(CellCode code);

// What a player who listens is told after a key: the walk and its way
// ("向左走"), "推箱子", or "走不动" for a refused key, then the boxes not yet
// on a target, as in "向左走，还有3个箱子不在目标上". arrow is the key's
// direction, or none for a key that is no arrow.
std::string MoveReport(std::optional<Direction> arrow, MoveOutcome outcome, std::int32_t boxesLeft);

// "box" followed by the number, the name of both the level record and its
// best-count key.
std::string BoxName(std::int32_t levelNo);

}  // namespace cratory
