#pragma once

#include <array>
#include <optional>

namespace cratory {

// One of the four ways the keeper can move: a row step and a column step,
// each -1, 0 or +1, and the letter the level notation writes for a walk that
// way (a push is the same letter in capitals).
struct Direction {
  int dRow;
  int dCol;
  char letter;

  constexpr bool operator==(const Direction&) const = default;
};

inline constexpr Direction kUp{-1, 0, 'u'};
inline constexpr Direction kRight{0, 1, 'r'};
inline constexpr Direction kDown{1, 0, 'd'};
inline constexpr Direction kLeft{0, -1, 'l'};

// What an arrow key did: nothing (the way is shut), a walk, or a push.
enum class MoveOutcome { Blocked, Walked, Pushed };

// In the order the solver numbers them: each direction's opposite is two
// places on.
inline constexpr std::array<Direction, 4> kDirections{kUp, kRight, kDown, kLeft};

// The direction a notation letter names, in either case.
constexpr std::optional<Direction> DirectionForLetter(char c) {
  const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (const Direction& d : kDirections) {
    if (d.letter == lower) return d;
  }
  return std::nullopt;
}

// The letter for a push that way.
constexpr char PushLetter(const Direction& d) {
  return static_cast<char>(d.letter - 'a' + 'A');
}

}  // namespace cratory
