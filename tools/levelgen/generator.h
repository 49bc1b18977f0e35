#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/level_notation.h"
#include "tools/levelgen/floor_similarity.h"
#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

enum class RoomStyle {
  Templates,   // tiled from small pieces of wall
  Carved,      // dug by a random walk
  Rectangles,  // overlapping halls, walls jutting in from the sides
  GoalRoom,    // a hall and a store room behind a one-square door, targets inside
  TwoRooms,    // two halls joined by a one-square tunnel
  Ring,        // a loop round a solid block
};

struct LevelRequest {
  int boxes = 2;
  int minRows = 5, maxRows = 8;  // size of the room's bounding box
  int minCols = 5, maxCols = 8;
  bool wantBoxOnTarget = false;  // some boxes must start on targets
  int maxBoxesOnTargets = -1;    // at most this many start on targets; no limit when negative
  int candidates = 8;            // rooms tried; the best confirmed one wins
  std::size_t solverBudget = 150'000;
};

struct GeneratedLevel {
  Grid grid{};
  RoomStyle style = RoomStyle::Templates;
  SolveResult pushOptimal;  // the solver's confirmation, fewest pushes
  double quality = 0;       // how far and how tangled the boxes' paths are
  int openCells = 0;
  int boxesOnTargets = 0;
  bool greedySolves = false;  // a player without foresight solves it
};

// Every random choice of the generator comes from this, so a seed always
// gives the same levels on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Builds request.candidates rooms, plays boxes backwards off their targets
// in each and returns those the solver confirms, each with its score.
std::vector<GeneratedLevel> GenerateCandidates(const LevelRequest& request, Random& random);

// The same level up to rotation and mirroring gives the same key; the
// keeper's exact cell is left out, only walls, boxes and targets count.
std::string ShapeKey(const Grid& grid);

}  // namespace cratory::levelgen
