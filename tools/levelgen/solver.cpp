#include "tools/levelgen/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <queue>
#include <random>

namespace cratory::levelgen {

namespace {

bool Blocked(CellCode c) {
  return c == kOutside || c == kWall || c < 0 || c > kKeeperOnTargetLast;
}
bool HasBox(CellCode c) {
  return c == kBoxOnFloor || c == kBoxOnTarget;
}
bool HasTarget(CellCode c) {
  return c == kTarget || c == kBoxOnTarget || IsKeeperOnTarget(c);
}

}  // namespace

bool Puzzle::Load(const Grid& grid, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  index_.assign(kRows * kCols, kNoCell);
  rowOf_.clear();
  colOf_.clear();
  boxes_.clear();
  targets_.clear();
  keeper_ = kNoCell;
  int keepers = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const CellCode c = grid[row * kCols + col];
      if (Blocked(c)) continue;
      if (c != kFloor && c != kBoxOnFloor && c != kTarget && c != kBoxOnTarget && !IsKeeper(c)) {
        return fail("unknown cell code " + std::to_string(c) + " at row " +
                    std::to_string(row + 1) + " column " + std::to_string(col + 1));
      }
      const int cell = static_cast<int>(rowOf_.size());
      index_[row * kCols + col] = cell;
      rowOf_.push_back(row);
      colOf_.push_back(col);
      if (HasBox(c)) boxes_.push_back(cell);
      if (HasTarget(c)) targets_.push_back(cell);
      if (IsKeeper(c)) {
        keeper_ = cell;
        ++keepers;
      }
    }
  }
  if (keepers != 1) return fail(std::to_string(keepers) + " keepers; a level needs exactly one");
  if (boxes_.empty()) return fail("no boxes");
  if (boxes_.size() != targets_.size()) {
    return fail(std::to_string(boxes_.size()) + " boxes but " + std::to_string(targets_.size()) +
                " targets");
  }
  if (boxes_.size() > 64) return fail("more than 64 boxes");
  isTarget_.assign(rowOf_.size(), false);
  for (int t : targets_) isTarget_[t] = true;
  next_.assign(rowOf_.size() * 4, kNoCell);
  for (int cell = 0; cell < CellCount(); ++cell) {
    for (int d = 0; d < 4; ++d)
      next_[cell * 4 + d] = CellAt(Row(cell) + kDirRow[d], Col(cell) + kDirCol[d]);
  }
  return true;
}

int Puzzle::CellAt(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return kNoCell;
  return index_[row * kCols + col];
}

void CountSolution(const std::string& solution, int* moves, int* pushes) {
  *moves = static_cast<int>(solution.size());
  *pushes = static_cast<int>(
      std::count_if(solution.begin(), solution.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

namespace {

constexpr int kInf = 1 << 20;

using Bits = std::array<std::uint64_t, 4>;  // up to 256 open cells

bool Test(const Bits& b, int i) {
  return (b[i >> 6] >> (i & 63)) & 1;
}
void Set(Bits& b, int i) {
  b[i >> 6] |= std::uint64_t{1} << (i & 63);
}
void Clear(Bits& b, int i) {
  b[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
}

// Cheapest assignment of rows to columns (square matrix), O(n^3).
int Hungarian(const std::vector<int>& cost, int n, std::vector<int>& u, std::vector<int>& v,
              std::vector<int>& p, std::vector<int>& way, std::vector<int>& minv,
              std::vector<char>& used) {
  u.assign(n + 1, 0);
  v.assign(n + 1, 0);
  p.assign(n + 1, 0);
  way.assign(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    p[0] = i;
    int j0 = 0;
    minv.assign(n + 1, INT_MAX);
    used.assign(n + 1, 0);
    do {
      used[j0] = 1;
      const int i0 = p[j0];
      int delta = INT_MAX;
      int j1 = 0;
      for (int j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const int cur = cost[(i0 - 1) * n + (j - 1)] - u[i0] - v[j];
        if (cur < minv[j]) minv[j] = cur, way[j] = j0;
        if (minv[j] < delta) delta = minv[j], j1 = j;
      }
      for (int j = 0; j <= n; ++j) {
        if (used[j]) {
          u[p[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const int j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  int total = 0;
  for (int j = 1; j <= n; ++j) total += cost[(p[j] - 1) * n + (j - 1)];
  return total;
}

struct Node {
  Bits boxes;
  std::uint64_t hash;
  std::uint32_t parent;
  std::uint32_t g;
  std::uint16_t h;
  std::uint8_t keeper;   // exact for Goal::Moves, else the lowest reachable cell
  std::uint8_t boxFrom;  // the push that led here
  std::uint8_t dir;
};

class Search {
 public:
  Search(const Puzzle& puzzle, const SolveOptions& options) : pz_(puzzle), opt_(options) {
    n_ = pz_.CellCount();
    k_ = static_cast<int>(pz_.Targets().size());
    ComputeDistances();
    std::mt19937_64 rng(0x5eed'c0de'1234ULL);
    zBox_.resize(n_);
    zKeeper_.resize(n_);
    for (int i = 0; i < n_; ++i) zBox_[i] = rng(), zKeeper_[i] = rng();
    for (int t : pz_.Targets()) Set(targetBits_, t);
    dist_.resize(n_);
    from_.resize(n_);
    queue_.resize(n_);
    asWall_.assign(n_, 0);
    cost_.resize(static_cast<std::size_t>(k_) * k_);
  }

  SolveResult Run();

 private:
  // Push distance from cell to target index t ignoring other boxes.
  int PushDist(int t, int cell) const { return pushDist_[t * n_ + cell]; }

  // The cheapest matching of boxes to targets by push distance; -1 when
  // some box can reach no target.
  int Matching(const std::vector<int>& boxes) {
    for (int b = 0; b < k_; ++b) {
      bool any = false;
      for (int t = 0; t < k_; ++t) {
        const int d = PushDist(t, boxes[b]);
        cost_[b * k_ + t] = d;
        any |= d < kInf;
      }
      if (!any) return -1;
    }
    const int total = Hungarian(cost_, k_, hu_, hv_, hp_, hway_, hminv_, hused_);
    return total >= kInf ? -1 : total;
  }

  void ComputeDistances();
  int LowerBound(const Bits& boxes);
  // Fills dist_ from the keeper over cells without boxes; returns the lowest
  // reachable cell.
  int Flood(const Bits& boxes, int keeper);
  bool Frozen(const Bits& boxes, int cell, std::vector<int>& group);
  bool AxisBlocked(const Bits& boxes, int cell, int dirA, std::vector<int>& group);
  bool Deadlocked(const Bits& boxes, int cell);
  std::uint32_t Find(const Node& node) const;
  void Insert(std::uint32_t index);
  std::string Rebuild(std::uint32_t last) const;

  const Puzzle& pz_;
  SolveOptions opt_;
  int n_ = 0;
  int k_ = 0;
  std::vector<int> pushDist_;
  std::vector<bool> live_;
  std::vector<std::uint64_t> zBox_, zKeeper_;
  Bits targetBits_{};
  std::vector<int> dist_, from_, queue_;
  std::vector<char> asWall_;
  std::vector<int> cost_, hu_, hv_, hp_, hway_, hminv_;
  std::vector<char> hused_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> table_;  // open addressing, node index + 1
  std::vector<int> boxList_;
};

void Search::ComputeDistances() {
  // A box at x can be pulled to y = x+d when the keeper can stand at y and
  // step back to y+d; walking those pulls back from a target gives the push
  // distance of every cell to it.
  pushDist_.assign(static_cast<std::size_t>(k_) * n_, kInf);
  live_.assign(n_, false);
  std::vector<int> queue;
  for (int t = 0; t < k_; ++t) {
    int* dist = &pushDist_[t * n_];
    const int start = pz_.Targets()[t];
    dist[start] = 0;
    queue.assign(1, start);
    for (std::size_t qi = 0; qi < queue.size(); ++qi) {
      const int x = queue[qi];
      live_[x] = true;
      for (int d = 0; d < 4; ++d) {
        const int y = pz_.Neighbour(x, d);
        if (y < 0 || pz_.Neighbour(y, d) < 0 || dist[y] < kInf) continue;
        dist[y] = dist[x] + 1;
        queue.push_back(y);
      }
    }
  }
}

int Search::LowerBound(const Bits& boxes) {
  boxList_.clear();
  for (int w = 0; w < 4; ++w) {
    for (std::uint64_t m = boxes[w]; m; m &= m - 1)
      boxList_.push_back(w * 64 + std::countr_zero(m));
  }
  return Matching(boxList_);
}

int Search::Flood(const Bits& boxes, int keeper) {
  std::fill(dist_.begin(), dist_.end(), -1);
  int head = 0;
  int tail = 0;
  queue_[tail++] = keeper;
  dist_[keeper] = 0;
  int lowest = keeper;
  while (head < tail) {
    const int x = queue_[head++];
    lowest = std::min(lowest, x);
    for (int d = 0; d < 4; ++d) {
      const int y = pz_.Neighbour(x, d);
      if (y < 0 || dist_[y] >= 0 || Test(boxes, y)) continue;
      dist_[y] = dist_[x] + 1;
      from_[y] = d;
      queue_[tail++] = y;
    }
  }
  return lowest;
}

bool Search::AxisBlocked(const Bits& boxes, int cell, int dirA, std::vector<int>& group) {
  const int a = pz_.Neighbour(cell, dirA);
  const int b = pz_.Neighbour(cell, dirA + 2);
  if (a < 0 || b < 0 || asWall_[a] || asWall_[b]) return true;
  if (!live_[a] && !live_[b]) return true;
  if (Test(boxes, a) && Frozen(boxes, a, group)) return true;
  if (Test(boxes, b) && Frozen(boxes, b, group)) return true;
  return false;
}

// A box is frozen when neither axis lets it move, counting boxes already
// under examination as walls. The group keeps only the boxes whose frozen
// verdict held all the way up.
bool Search::Frozen(const Bits& boxes, int cell, std::vector<int>& group) {
  const std::size_t mark = group.size();
  group.push_back(cell);
  asWall_[cell] = 1;
  const bool frozen = AxisBlocked(boxes, cell, 0, group) && AxisBlocked(boxes, cell, 1, group);
  asWall_[cell] = 0;
  if (!frozen) group.resize(mark);
  return frozen;
}

bool Search::Deadlocked(const Bits& boxes, int cell) {
  std::vector<int> group;
  if (!Frozen(boxes, cell, group)) return false;
  for (int b : group) {
    if (!pz_.IsTarget(b)) return true;
  }
  return false;
}

std::uint32_t Search::Find(const Node& node) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = node.hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t e = table_[i];
    if (e == 0) return 0;
    const Node& other = nodes_[e - 1];
    if (other.hash == node.hash && other.keeper == node.keeper && other.boxes == node.boxes) {
      return e;
    }
  }
}

void Search::Insert(std::uint32_t index) {
  if ((nodes_.size() + 1) * 2 > table_.size()) {
    std::vector<std::uint32_t> old(table_.size() * 2, 0);
    old.swap(table_);
    const std::size_t mask = table_.size() - 1;
    for (std::uint32_t e : old) {
      if (e == 0) continue;
      std::size_t i = nodes_[e - 1].hash & mask;
      while (table_[i] != 0) i = (i + 1) & mask;
      table_[i] = e;
    }
  }
  const std::size_t mask = table_.size() - 1;
  const Node& node = nodes_[index];
  for (std::size_t i = node.hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t e = table_[i];
    if (e == 0) {
      table_[i] = index + 1;
      return;
    }
    const Node& other = nodes_[e - 1];
    if (other.hash == node.hash && other.keeper == node.keeper && other.boxes == node.boxes) {
      table_[i] = index + 1;  // a better way to the same position
      return;
    }
  }
}

std::string Search::Rebuild(std::uint32_t last) const {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t i = last; nodes_[i].parent != 0; i = nodes_[i].parent) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  Bits boxes{};
  for (int b : pz_.Boxes()) Set(boxes, b);
  int keeper = pz_.Keeper();
  std::string out;
  std::vector<int> dist(n_), from(n_), queue(n_);
  for (std::uint32_t i : chain) {
    const Node& node = nodes_[i];
    const int box = node.boxFrom;
    const int dir = node.dir;
    const int stand = pz_.Neighbour(box, dir + (dir < 2 ? 2 : -2));
    // Shortest walk to the cell behind the box.
    std::fill(dist.begin(), dist.end(), -1);
    int head = 0;
    int tail = 0;
    queue[tail++] = keeper;
    dist[keeper] = 0;
    while (head < tail && dist[stand] < 0) {
      const int x = queue[head++];
      for (int d = 0; d < 4; ++d) {
        const int y = pz_.Neighbour(x, d);
        if (y < 0 || dist[y] >= 0 || Test(boxes, y)) continue;
        dist[y] = dist[x] + 1;
        from[y] = d;
        queue[tail++] = y;
      }
    }
    std::string walk;
    for (int c = stand; c != keeper;) {
      const int d = from[c];
      walk += kWalkLetters[d];
      c = pz_.Neighbour(c, d + (d < 2 ? 2 : -2));
    }
    out.append(walk.rbegin(), walk.rend());
    out += kPushLetters[dir];
    Clear(boxes, box);
    Set(boxes, pz_.Neighbour(box, dir));
    keeper = box;
  }
  return out;
}

SolveResult Search::Run() {
  SolveResult result;
  Bits start{};
  for (int b : pz_.Boxes()) Set(start, b);
  const int h0 = LowerBound(start);
  result.lowerBound = std::max(h0, 0);
  if (h0 < 0) {
    result.status = SolveStatus::Unsolvable;
    return result;
  }
  const bool exactKeeper = opt_.goal == Goal::Moves || opt_.goal == Goal::ShortMoves;
  const bool weighted = opt_.goal == Goal::Any || opt_.goal == Goal::ShortMoves;
  const int weight = weighted ? std::max(1, opt_.weight) : 1;

  Node root{};
  root.boxes = start;
  const int lowest = Flood(start, pz_.Keeper());
  root.keeper = static_cast<std::uint8_t>(exactKeeper ? pz_.Keeper() : lowest);
  root.hash = zKeeper_[root.keeper];
  for (int b : pz_.Boxes()) root.hash ^= zBox_[b];
  root.h = static_cast<std::uint16_t>(h0);
  nodes_.reserve(1 << 16);
  nodes_.push_back(Node{});  // index 0 stands for "no parent"
  nodes_.push_back(root);
  table_.assign(1 << 16, 0);
  Insert(1);

  // Ties go to the deeper position, which is nearer a solution.
  struct Entry {
    std::uint32_t f;
    std::uint32_t g;
    std::uint32_t node;
    bool operator<(const Entry& o) const { return f != o.f ? f > o.f : g < o.g; }
  };
  std::priority_queue<Entry> open;
  open.push({static_cast<std::uint32_t>(weight * h0), 0, 1});

  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    const Node node = nodes_[top.node];
    if (Find(node) != top.node + 1) continue;  // superseded by a cheaper path
    if (node.boxes == targetBits_) {
      result.status = SolveStatus::Solved;
      result.solution = Rebuild(top.node);
      CountSolution(result.solution, &result.moves, &result.pushes);
      result.optimal = !weighted;
      return result;
    }
    if (result.expanded >= opt_.maxExpanded) {
      result.status = SolveStatus::OutOfBudget;
      return result;
    }
    ++result.expanded;
    Flood(node.boxes, node.keeper);
    // Copy the reachable walk lengths: the child floods below reuse dist_.
    std::vector<int> reach(dist_);
    for (int k = 0; k < n_; ++k) {
      if (reach[k] < 0) continue;
      for (int d = 0; d < 4; ++d) {
        const int box = pz_.Neighbour(k, d);
        if (box < 0 || !Test(node.boxes, box)) continue;
        const int to = pz_.Neighbour(box, d);
        if (to < 0 || Test(node.boxes, to) || !live_[to]) continue;
        Node child{};
        child.boxes = node.boxes;
        Clear(child.boxes, box);
        Set(child.boxes, to);
        if (Deadlocked(child.boxes, to)) continue;
        const int h = LowerBound(child.boxes);
        if (h < 0) continue;
        ++result.generated;
        child.h = static_cast<std::uint16_t>(h);
        child.g = node.g + (exactKeeper ? static_cast<std::uint32_t>(reach[k]) + 1 : 1);
        child.keeper = static_cast<std::uint8_t>(exactKeeper ? box : Flood(child.boxes, box));
        child.hash =
            node.hash ^ zKeeper_[node.keeper] ^ zKeeper_[child.keeper] ^ zBox_[box] ^ zBox_[to];
        child.parent = top.node;
        child.boxFrom = static_cast<std::uint8_t>(box);
        child.dir = static_cast<std::uint8_t>(d);
        const std::uint32_t seen = Find(child);
        if (seen != 0 && nodes_[seen - 1].g <= child.g) continue;
        nodes_.push_back(child);
        const auto index = static_cast<std::uint32_t>(nodes_.size() - 1);
        Insert(index);
        open.push({child.g + static_cast<std::uint32_t>(weight * h), child.g, index});
      }
    }
  }
  result.status = SolveStatus::Unsolvable;
  return result;
}

}  // namespace

SolveResult Solve(const Puzzle& puzzle, const SolveOptions& options) {
  if (puzzle.CellCount() > 255) {
    SolveResult r;
    r.status = SolveStatus::OutOfBudget;
    return r;
  }
  Search search(puzzle, options);
  return search.Run();
}

StagedResult SolveStaged(const Puzzle& puzzle, std::size_t pushesBudget, std::size_t movesBudget) {
  StagedResult r;
  SolveOptions options;
  options.goal = Goal::Pushes;
  options.maxExpanded = pushesBudget;
  r.byPushes = Solve(puzzle, options);
  r.chosen = r.byPushes;
  r.provenFor = Goal::Pushes;
  if (r.byPushes.status == SolveStatus::Unsolvable) return r;
  options.goal = Goal::Moves;
  options.maxExpanded = movesBudget;
  const SolveResult byMoves = Solve(puzzle, options);
  if (byMoves.status == SolveStatus::Solved) {
    r.chosen = byMoves;
    r.provenFor = Goal::Moves;
    return r;
  }
  // Two weights: the lighter one finds shorter solutions when it finds any
  // in time, the heavier one nearly always does.
  options.goal = Goal::ShortMoves;
  for (int weight : {3, 5}) {
    options.weight = weight;
    const SolveResult shortMoves = Solve(puzzle, options);
    if (shortMoves.status != SolveStatus::Solved) continue;
    if (r.chosen.status != SolveStatus::Solved || shortMoves.moves < r.chosen.moves) {
      r.chosen = shortMoves;
      r.provenFor = Goal::Any;
    }
  }
  if (r.chosen.status == SolveStatus::Solved) return r;
  options.goal = Goal::Any;
  options.maxExpanded = pushesBudget;
  r.chosen = Solve(puzzle, options);
  r.provenFor = Goal::Any;
  return r;
}

}  // namespace cratory::levelgen
