#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/level_notation.h"
#include "tools/levelgen/generator.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {

// How the generator fills the set's slots: what it asks of the rooms for
// each slot, which room it picks, the order it puts them in, and which rooms
// may replace a level of a finished set. The set's rules themselves are the
// judge's (set_judge.h); this only asks it.

// Level 1 is given; the generator makes the levels from this one on.
inline constexpr int kFirstGenerated = 2;

// Whether the set's rules want the level in this slot to make a box go
// round (more pushes than the matching bound): the generator favours such
// rooms there and `slot` takes no other.
bool DetoursWanted(int slot);

// How many boxes the level in slot n (2..100) gets: a few of the small
// counts, then about eleven levels for each count up to ten.
int BoxesFor(int slot);

// The rooms asked for in a slot, with this many boxes.
LevelRequest RequestFor(int slot, int boxes);

// A room picked for a slot, and how hard the solver found it.
struct Made {
  Grid grid;
  int slot;
  double difficulty;
  int boxes;
};

// The difficulty wanted in each slot rises steadily from the first
// generated level to the last.
double WantedDifficulty(int slot);

// The level for one slot, of rooms made from the seed; none unless some
// room may stand there. `shapes` and `taken` are the levels taken so far.
std::optional<Made> PickForSlot(std::uint64_t seed, int slot, const std::set<std::string>& shapes,
                                const std::vector<Grid>& taken);

// Puts the levels made in the order a player meets them.
void OrderMade(std::vector<Made>& made);

// What `slot` is asked: see cratory_generate.cpp.
struct SlotRequest {
  int slot = 0;
  std::uint64_t seed = 2;
  int rounds = 20;
  int proofs = 12;  // rooms whose fewest moves are searched for at most
  std::size_t mib = 192;
  std::optional<double> pushesPerBox;
  // An upper aim: the command is then run to lower the pushes per box.
  std::optional<double> mostPushesPerBox;
  // A lower bound; with it the old level's pushes are no bar.
  std::optional<double> leastPushesPerBox;
  std::optional<int> boxes;  // as many as the old level when not given
  int maxHome = -1;          // boxes that may start on a target; no limit when negative
};

// The rooms that may replace level `request.slot` of a set, best first, at
// most request.proofs of them, and what became of the others.
struct SlotSearch {
  int boxes = 0;           // of each room
  double aim = 0;          // pushes per box aimed at
  bool oldProven = false;  // the level there is proven fewest in moves
  std::vector<GeneratedLevel> rooms;
  std::string rejected;  // "N too plain, ..." for a message
};
// Empty, with *error said, when the slot is no generated level of the set.
std::optional<SlotSearch> SearchSlot(const SlotRequest& request,
                                     const std::vector<NamedGrid>& levels,
                                     const std::map<int, StoredSolution>& stored,
                                     std::string* error);

}  // namespace cratory::levelgen
