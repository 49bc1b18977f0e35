#pragma once

#include <cstdint>
#include <string>

// Every text the rules show the player, in UTF-8, in one place.
namespace cratory {

std::string LevelText(std::int32_t levelNo);
std::string MoveText(std::int32_t moveCount);

enum class Outcome { Record, Equal, ShortOfRecord };

// The two-line result of a solved level; the lines are parted by a carriage
// return alone.
std::string ResultMessage(std::int32_t best, std::int32_t moveCount, Outcome outcome);

// "box" followed by the number, the name of both the level record and its
// best-count key.
std::string BoxName(std::int32_t levelNo);

}  // namespace cratory
