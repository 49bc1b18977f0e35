#include "tools/levelgen/rule_players.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "tools/levelgen/trips.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {

const std::vector<RulePlayer>& RulePlayers() {
  static const std::vector<RulePlayer> kPlayers = {
      {"shortest", "s"}, {"deepest", "d"}, {"enclosed", "e"}, {"farthest", "f"},
      {"nearest", "n"},  {"hardest", "h"}, {"longest", "l"},
  };
  return kPlayers;
}

namespace {

// Walking distances from `from` over the whole floor, boxes aside.
std::vector<int> Distances(const Puzzle& pz, int from) {
  std::vector<int> dist(static_cast<std::size_t>(pz.CellCount()), INT_MAX);
  std::vector<int> queue{from};
  dist[from] = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (int d = 0; d < 4; ++d) {
      const int y = pz.Neighbour(queue[i], d);
      if (y < 0 || dist[y] != INT_MAX) continue;
      dist[y] = dist[queue[i]] + 1;
      queue.push_back(y);
    }
  }
  return dist;
}

// Walls (blocked or beyond the board) and boxes among a cell's eight
// neighbours.
int Enclosure(const Puzzle& pz, const std::vector<char>& boxAt, int cell) {
  int closed = 0;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) continue;
      const int n = pz.CellAt(pz.Row(cell) + dr, pz.Col(cell) + dc);
      closed += n == Puzzle::kNoCell || boxAt[n];
    }
  }
  return closed;
}

// The rule's preference for a trip: smaller first.
int Preference(std::size_t player, const TripBoard& board, const std::vector<int>& fromStart,
               const Trip& trip) {
  const Puzzle& pz = *board.puzzle;
  switch (player) {
    case 0:
      return trip.pushes;
    case 1:
      return -fromStart[trip.target];
    case 2:
      return -Enclosure(pz, board.boxAt, trip.target);
    case 3:
      return -Distances(pz, board.keeper)[trip.box];
    case 4:
      return Distances(pz, board.keeper)[trip.box];
    case 5:
      return -board.TripsOf(trip.box).front().pushes;
    default:
      return -trip.pushes;
  }
}

}  // namespace

std::string PlayRule(const Grid& grid, std::size_t player) {
  Puzzle pz;
  std::string error;
  if (!pz.Load(grid, &error)) return "";
  TripBoard board(pz);
  const std::vector<int> fromStart = Distances(pz, pz.Keeper());
  std::string keys;
  const int loose = static_cast<int>(
      std::count_if(pz.Boxes().begin(), pz.Boxes().end(), [&](int b) { return !pz.IsTarget(b); }));
  for (int round = 0; round < loose && !board.Solved(); ++round) {
    std::vector<Trip> trips = board.AllTrips();
    std::vector<std::tuple<int, int, int, int, std::size_t>> ranked;
    for (std::size_t i = 0; i < trips.size(); ++i) {
      ranked.emplace_back(Preference(player, board, fromStart, trips[i]), trips[i].pushes,
                          trips[i].box, trips[i].target, i);
    }
    std::sort(ranked.begin(), ranked.end());
    const Trip* chosen = nullptr;
    for (const auto& rank : ranked) {
      const Trip& trip = trips[std::get<4>(rank)];
      const int keeperBefore = board.keeper;
      board.Apply(trip);
      const bool goesOn = board.Solved() || !board.AllTrips().empty();
      board.Undo(trip, keeperBefore);
      if (goesOn) {
        chosen = &trip;
        break;
      }
    }
    if (!chosen) return "";
    keys += board.Take(*chosen);
  }
  if (!board.Solved()) return "";
  return ReplayThroughEngine(grid, keys).empty() ? keys : "";
}

std::vector<bool> RulePlayersSolving(const Grid& grid) {
  std::vector<bool> solves;
  for (std::size_t i = 0; i < RulePlayers().size(); ++i)
    solves.push_back(!PlayRule(grid, i).empty());
  return solves;
}

}  // namespace cratory::levelgen
