#include "tools/levelgen/trips.h"

#include <algorithm>
#include <tuple>

#include "engine/direction.h"

namespace cratory::levelgen {

namespace {

int Opposite(int dir) {
  return (dir + 2) % 4;
}

void Flood(const Puzzle& pz, const std::vector<char>& boxAt, int from, std::vector<char>& reach) {
  reach.assign(static_cast<std::size_t>(pz.CellCount()), 0);
  std::vector<int> stack{from};
  reach[from] = 1;
  while (!stack.empty()) {
    const int x = stack.back();
    stack.pop_back();
    for (int d = 0; d < 4; ++d) {
      const int y = pz.Neighbour(x, d);
      if (y < 0 || reach[y] || boxAt[y]) continue;
      reach[y] = 1;
      stack.push_back(y);
    }
  }
}

}  // namespace

TripBoard::TripBoard(const Puzzle& p)
    : puzzle(&p), boxAt(static_cast<std::size_t>(p.CellCount()), 0), keeper(p.Keeper()) {
  for (int b : p.Boxes()) boxAt[b] = 1;
}

bool TripBoard::Solved() const {
  for (int c = 0; c < puzzle->CellCount(); ++c) {
    if (boxAt[c] && !puzzle->IsTarget(c)) return false;
  }
  return true;
}

std::vector<char> TripBoard::Reach(int from) const {
  std::vector<char> reach;
  Flood(*puzzle, boxAt, from, reach);
  return reach;
}

int TripBoard::KeeperRegion() const {
  const std::vector<char> reach = Reach(keeper);
  return static_cast<int>(std::find(reach.begin(), reach.end(), 1) - reach.begin());
}

std::vector<Trip> TripBoard::TripsOf(int box) const {
  const Puzzle& pz = *puzzle;
  struct Node {
    int cell, keeper, pushes, parent, dir;
  };
  std::vector<Node> nodes{{box, keeper, 0, -1, -1}};
  std::vector<char> seen(static_cast<std::size_t>(pz.CellCount()) * 4, 0);
  std::vector<char> others = boxAt;
  others[box] = 0;
  std::vector<char> reach;
  std::vector<Trip> trips;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node node = nodes[i];
    others[node.cell] = 1;
    Flood(pz, others, node.keeper, reach);
    others[node.cell] = 0;
    for (int d = 0; d < 4; ++d) {
      const int stand = pz.Neighbour(node.cell, Opposite(d));
      const int to = pz.Neighbour(node.cell, d);
      if (stand < 0 || !reach[stand] || to < 0 || others[to] || seen[to * 4 + d]) continue;
      seen[to * 4 + d] = 1;
      nodes.push_back({to, node.cell, node.pushes + 1, static_cast<int>(i), d});
      if (!pz.IsTarget(to)) continue;
      Trip trip{box, to, node.cell, node.pushes + 1, {}};
      for (int at = static_cast<int>(nodes.size()) - 1; nodes[at].parent >= 0;
           at = nodes[at].parent) {
        trip.path.push_back(nodes[at].dir);
      }
      std::reverse(trip.path.begin(), trip.path.end());
      trips.push_back(std::move(trip));
    }
  }
  std::stable_sort(trips.begin(), trips.end(), [](const Trip& a, const Trip& b) {
    return std::tie(a.pushes, a.target, a.keeper) < std::tie(b.pushes, b.target, b.keeper);
  });
  return trips;
}

std::vector<Trip> TripBoard::AllTrips() const {
  std::vector<Trip> all;
  for (int c = 0; c < puzzle->CellCount(); ++c) {
    if (!boxAt[c] || puzzle->IsTarget(c)) continue;
    std::vector<Trip> trips = TripsOf(c);
    all.insert(all.end(), std::make_move_iterator(trips.begin()),
               std::make_move_iterator(trips.end()));
  }
  return all;
}

void TripBoard::Apply(const Trip& trip) {
  boxAt[trip.box] = 0;
  boxAt[trip.target] = 1;
  keeper = trip.keeper;
}

void TripBoard::Undo(const Trip& trip, int keeperBefore) {
  boxAt[trip.target] = 0;
  boxAt[trip.box] = 1;
  keeper = keeperBefore;
}

bool TripBoard::WalkTo(int to, std::string* keys) {
  const Puzzle& pz = *puzzle;
  std::vector<int> from(static_cast<std::size_t>(pz.CellCount()), -1);
  std::vector<int> queue{keeper};
  from[keeper] = keeper;
  for (std::size_t i = 0; i < queue.size() && from[to] < 0; ++i) {
    for (int d = 0; d < 4; ++d) {
      const int y = pz.Neighbour(queue[i], d);
      if (y < 0 || from[y] >= 0 || boxAt[y]) continue;
      from[y] = queue[i];
      queue.push_back(y);
    }
  }
  if (from[to] < 0) return false;
  std::string walk;
  for (int at = to; at != keeper; at = from[at]) {
    for (int d = 0; d < 4; ++d) {
      if (pz.Neighbour(from[at], d) == at) walk += kDirections[d].letter;
    }
  }
  keys->append(walk.rbegin(), walk.rend());
  keeper = to;
  return true;
}

std::string TripBoard::Take(const Trip& trip) {
  std::string keys;
  int at = trip.box;
  for (int d : trip.path) {
    // The trip was found with the keeper able to reach this side.
    WalkTo(puzzle->Neighbour(at, Opposite(d)), &keys);
    keys += PushLetter(kDirections[d]);
    boxAt[at] = 0;
    keeper = at;
    at = puzzle->Neighbour(at, d);
    boxAt[at] = 1;
  }
  return keys;
}

}  // namespace cratory::levelgen
