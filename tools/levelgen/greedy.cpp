#include "tools/levelgen/greedy.h"

#include <algorithm>
#include <vector>

namespace cratory::levelgen {

namespace {

int Opposite(int dir) {
  return (dir + 2) % 4;
}

struct Trip {
  int box = -1;     // where the box starts
  int to = -1;      // the free target it ends on
  int keeper = -1;  // where the keeper ends
  int pushes = 0;
};

class Greedy {
 public:
  explicit Greedy(const Puzzle& puzzle)
      : pz_(puzzle), boxAt_(puzzle.CellCount(), 0), reach_(puzzle.CellCount()) {
    for (int b : pz_.Boxes()) boxAt_[b] = 1;
    keeper_ = pz_.Keeper();
  }

  bool Play() {
    const int rounds = 2 * static_cast<int>(pz_.Boxes().size());
    for (int round = 0; round < rounds; ++round) {
      if (Solved()) return true;
      std::vector<Trip> trips = Trips(keeper_);
      std::stable_sort(trips.begin(), trips.end(),
                       [](const Trip& a, const Trip& b) { return a.pushes < b.pushes; });
      const Trip* chosen = nullptr;
      for (const Trip& trip : trips) {
        Apply(trip);
        const bool goesOn = Solved() || !Trips(trip.keeper).empty();
        Undo(trip);
        if (goesOn) {
          chosen = &trip;
          break;
        }
      }
      if (!chosen) return false;
      Apply(*chosen);
      keeper_ = chosen->keeper;
    }
    return Solved();
  }

 private:
  bool Solved() const {
    for (int c = 0; c < pz_.CellCount(); ++c) {
      if (boxAt_[c] && !pz_.IsTarget(c)) return false;
    }
    return true;
  }
  void Apply(const Trip& t) { boxAt_[t.box] = 0, boxAt_[t.to] = 1; }
  void Undo(const Trip& t) { boxAt_[t.to] = 0, boxAt_[t.box] = 1; }

  // Cells the keeper reaches from `from` with the boxes where they are.
  void Flood(int from) {
    std::fill(reach_.begin(), reach_.end(), 0);
    std::vector<int> stack{from};
    reach_[from] = 1;
    while (!stack.empty()) {
      const int x = stack.back();
      stack.pop_back();
      for (int d = 0; d < 4; ++d) {
        const int y = pz_.Neighbour(x, d);
        if (y < 0 || reach_[y] || boxAt_[y]) continue;
        reach_[y] = 1;
        stack.push_back(y);
      }
    }
  }

  // Every loose box's shortest way home, the other boxes standing still.
  std::vector<Trip> Trips(int keeper) {
    std::vector<Trip> trips;
    for (int b = 0; b < pz_.CellCount(); ++b) {
      if (!boxAt_[b] || pz_.IsTarget(b)) continue;
      Trip trip;
      if (WayHome(b, keeper, &trip)) trips.push_back(trip);
    }
    return trips;
  }

  // Breadth-first over (box cell, keeper cell next to it), by pushes.
  bool WayHome(int box, int keeper, Trip* trip) {
    const int n = pz_.CellCount();
    std::vector<int> seen(static_cast<std::size_t>(n) * 4, 0);
    struct State {
      int box, keeper, pushes;
    };
    std::vector<State> queue{{box, keeper, 0}};
    boxAt_[box] = 0;
    bool found = false;
    for (std::size_t qi = 0; qi < queue.size() && !found; ++qi) {
      const State s = queue[qi];
      boxAt_[s.box] = 1;
      Flood(s.keeper);
      boxAt_[s.box] = 0;
      for (int d = 0; d < 4 && !found; ++d) {
        const int stand = pz_.Neighbour(s.box, Opposite(d));
        const int to = pz_.Neighbour(s.box, d);
        if (stand < 0 || !reach_[stand] || to < 0 || boxAt_[to]) continue;
        if (seen[to * 4 + d]) continue;
        seen[to * 4 + d] = 1;
        const State next{to, s.box, s.pushes + 1};
        if (pz_.IsTarget(to)) {
          *trip = {box, to, s.box, next.pushes};
          found = true;
        }
        queue.push_back(next);
      }
    }
    boxAt_[box] = 1;
    return found;
  }

  const Puzzle& pz_;
  std::vector<char> boxAt_;
  std::vector<char> reach_;
  int keeper_ = -1;
};

}  // namespace

bool GreedySolves(const Puzzle& puzzle) {
  return Greedy(puzzle).Play();
}

}  // namespace cratory::levelgen
