#include "tools/levelgen/box_orders.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "tools/levelgen/trips.h"

namespace cratory::levelgen {

std::string_view OrderClassName(OrderClass c) {
  switch (c) {
    case OrderClass::Idea:
      return "idea";
    case OrderClass::Forced:
      return "forced";
    case OrderClass::Cleanup:
      return "cleanup";
    case OrderClass::Unknown:
      break;
  }
  return "?";
}

namespace {

// More loose boxes than this and the count of orders leaves 64 bits.
constexpr int kMostLoose = 20;

class OrderSearch {
 public:
  OrderSearch(const Puzzle& puzzle, std::size_t budget) : pz_(puzzle), budget_(budget) {
    for (int b : pz_.Boxes()) {
      if (pz_.IsTarget(b)) {
        home_.push_back(b);
      } else {
        loose_.push_back(b);
      }
    }
    targetIndex_.assign(static_cast<std::size_t>(pz_.CellCount()), -1);
    for (std::size_t t = 0; t < pz_.Targets().size(); ++t) {
      targetIndex_[pz_.Targets()[t]] = static_cast<int>(t);
    }
  }

  int LooseCount() const { return static_cast<int>(loose_.size()); }

  int Start() {
    TripBoard board(pz_);
    return Intern(AllLoose(), 0, board);
  }

  // 1 when some order from state `id` solves the level, 0 when none, -1
  // when the budget ran out.
  int Solvable(int id) {
    if (states_[id].remaining == 0) return 1;
    if (failed_.count(id)) return 0;
    for (int b = 0; b < LooseCount(); ++b) {
      if (!(states_[id].remaining >> b & 1U)) continue;
      const std::vector<int>* next = Successors(id, b);
      if (!next) return -1;
      for (int s : *next) {
        const int r = Solvable(s);
        if (r != 0) return r;
      }
    }
    failed_.insert({id, true});
    return 0;
  }

  // The orders of the boxes left that solve the level from any of the
  // states in `set` (all with the same boxes left); false when the budget
  // ran out.
  bool Count(const std::vector<int>& set, std::uint64_t* count) {
    const std::uint32_t remaining = states_[set.front()].remaining;
    if (remaining == 0) return *count = 1, true;
    if (const auto it = counted_.find(set); it != counted_.end()) return *count = it->second, true;
    if (counted_.size() > budget_) return false;
    std::uint64_t total = 0;
    for (int b = 0; b < LooseCount(); ++b) {
      if (!(remaining >> b & 1U)) continue;
      std::vector<int> after;
      for (int s : set) {
        const std::vector<int>* next = Successors(s, b);
        if (!next) return false;
        after.insert(after.end(), next->begin(), next->end());
      }
      if (after.empty()) continue;
      std::sort(after.begin(), after.end());
      after.erase(std::unique(after.begin(), after.end()), after.end());
      std::uint64_t part = 0;
      if (!Count(after, &part)) return false;
      total += part;
    }
    counted_[set] = total;
    *count = total;
    return true;
  }

 private:
  struct State {
    std::uint32_t remaining;  // loose boxes not yet taken, by index
    std::uint64_t filled;     // targets filled by the trips taken
    int keeper;               // a cell of the keeper's region
  };

  std::uint32_t AllLoose() const { return loose_.size() >= 32 ? ~0U : (1U << loose_.size()) - 1; }

  TripBoard BoardOf(const State& s) const {
    TripBoard board(pz_);
    std::fill(board.boxAt.begin(), board.boxAt.end(), 0);
    for (int h : home_) board.boxAt[h] = 1;
    for (std::size_t b = 0; b < loose_.size(); ++b) {
      if (s.remaining >> b & 1U) board.boxAt[loose_[b]] = 1;
    }
    for (std::size_t t = 0; t < pz_.Targets().size(); ++t) {
      if (s.filled >> t & 1U) board.boxAt[pz_.Targets()[t]] = 1;
    }
    board.keeper = s.keeper;
    return board;
  }

  int Intern(std::uint32_t remaining, std::uint64_t filled, const TripBoard& board) {
    const auto key = std::make_tuple(remaining, filled, board.KeeperRegion());
    const auto [it, added] = ids_.try_emplace(key, static_cast<int>(states_.size()));
    if (added) states_.push_back({remaining, filled, board.keeper});
    return it->second;
  }

  // The states one trip of loose box b leads to; null past the budget.
  const std::vector<int>* Successors(int id, int b) {
    const std::uint64_t key = static_cast<std::uint64_t>(id) * 32 + static_cast<std::uint64_t>(b);
    if (const auto it = successors_.find(key); it != successors_.end()) return &it->second;
    if (states_.size() > budget_) return nullptr;
    const State s = states_[id];
    TripBoard board = BoardOf(s);
    std::vector<int> next;
    for (const Trip& trip : board.TripsOf(loose_[b])) {
      TripBoard after = board;
      after.Apply(trip);
      next.push_back(Intern(s.remaining & ~(1U << b),
                            s.filled | std::uint64_t{1} << targetIndex_[trip.target], after));
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    return &(successors_[key] = std::move(next));
  }

  const Puzzle& pz_;
  std::size_t budget_;
  std::vector<int> home_, loose_, targetIndex_;
  std::vector<State> states_;
  std::map<std::tuple<std::uint32_t, std::uint64_t, int>, int> ids_;
  std::unordered_map<std::uint64_t, std::vector<int>> successors_;
  std::unordered_map<int, bool> failed_;
  std::map<std::vector<int>, std::uint64_t> counted_;
};

}  // namespace

OrderCount CountBoxOrders(const Puzzle& puzzle, std::size_t budget) {
  OrderCount result;
  OrderSearch search(puzzle, budget);
  const int loose = search.LooseCount();
  if (loose > kMostLoose) return result.exact = false, result;
  result.orders = 1;
  for (int k = 2; k <= loose; ++k) result.orders *= static_cast<std::uint64_t>(k);
  const int start = search.Start();
  const int solvable = search.Solvable(start);
  if (solvable < 0) return result.exact = false, result;
  if (solvable == 0) return result.cls = OrderClass::Idea, result;
  if (!search.Count({start}, &result.solving)) {
    result.exact = false;
    return result;
  }
  const bool few = result.solving == 1 || static_cast<double>(result.solving) <=
                                              kForcedShare * static_cast<double>(result.orders);
  result.cls = few ? OrderClass::Forced : OrderClass::Cleanup;
  return result;
}

}  // namespace cratory::levelgen
