#pragma once

#include <cstddef>
#include <string>

#include "engine/level_notation.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {

// The record solutions are searched within this much memory, which bounds
// the time as well (a few minutes at most) and, unlike a clock, gives the
// same answer on every machine.
constexpr std::size_t kRecordSearchMiB = 1536;

// A level's figures as its record solution was found.
struct Figures {
  int boxes = 0;
  int onTargets = 0;
  int openCells = 0;
  int pushes = 0;
  int moves = 0;
  Proof proof = Proof::None;
  int optimalPushes = 0;
  std::size_t expanded = 0;  // pushes-optimal search
  double seconds = 0;        // processor time, all searches
  double mib = 0;            // the most memory one search held
  std::string solution;
};

// Solves a level for the record: the fewest moves when that fits the budget,
// otherwise the fewest pushes, otherwise any solution. Every answer is played
// through the game's rules before it is believed.
bool SolveForRecord(const Grid& grid, std::size_t mib, Figures* f, std::string* error);

}  // namespace cratory::levelgen
