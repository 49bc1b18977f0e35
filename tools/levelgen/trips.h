#pragma once

#include <string>
#include <vector>

#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

// A trip: one loose box pushed in one go onto a free target, the keeper
// walking between its pushes and every other box standing where it is. The
// box may pass over other targets on its way; the trip ends where it stops.
// This is the one move of a player who takes each box once, straight home.
struct Trip {
  int box = -1;     // where the box starts
  int target = -1;  // the free target it ends on
  int keeper = -1;  // where the keeper stands after the last push
  int pushes = 0;
  std::vector<int> path;  // the push directions (kDirections indexes), in order
};

// Boxes and keeper on a puzzle's cells, as a trip-taking player sees them.
struct TripBoard {
  explicit TripBoard(const Puzzle& puzzle);

  const Puzzle* puzzle;
  std::vector<char> boxAt;  // per cell
  int keeper;

  bool Solved() const;
  // The cells the keeper can walk to from `from`, boxes blocking.
  std::vector<char> Reach(int from) const;
  // The smallest cell of the keeper's region: two boards with the same boxes
  // and the same representative are the same position for a trip taker.
  int KeeperRegion() const;

  // Every trip of the loose box on `box`: for each free target and each side
  // the last push can come from, the one with the fewest pushes. Sorted by
  // pushes, then target, then keeper.
  std::vector<Trip> TripsOf(int box) const;
  // TripsOf for every loose box (off target), boxes in cell order.
  std::vector<Trip> AllTrips() const;

  // Takes the trip: the box moves, the keeper stands behind it. Returns the
  // keys that play it (walks in lower case, pushes in capitals).
  std::string Take(const Trip& trip);
  // Takes it without the keys: for a look-ahead to be undone by Undo.
  void Apply(const Trip& trip);
  void Undo(const Trip& trip, int keeperBefore);

 private:
  // The keys of the keeper's shortest walk to `to`; false when none.
  bool WalkTo(int to, std::string* keys);
};

}  // namespace cratory::levelgen
