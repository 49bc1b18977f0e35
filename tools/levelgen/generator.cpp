#include "tools/levelgen/generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/direction.h"
#include "engine/flood_fill.h"
#include "tools/levelgen/greedy.h"

namespace cratory::levelgen {

namespace {

constexpr int kCells = kRows * kCols;
using Mask = std::array<bool, kCells>;

// Open cells may only lie inside the border ring.
bool Inner(int row, int col) {
  return row >= 1 && row <= kRows - 2 && col >= 1 && col <= kCols - 2;
}
int At(int row, int col) {
  return row * kCols + col;
}

int Step(int cell, int dir) {
  return BoardNeighbour(cell, dir);
}

// Whether a square has wall (or the board's edge) beside it.
bool TouchesWall(const Mask& open, int cell) {
  for (int d = 0; d < 4; ++d) {
    const int y = Step(cell, d);
    if (y < 0 || !open[y]) return true;
  }
  return false;
}

// A wall square with open floor all round it, diagonals included.
bool LonePillar(const Mask& open, int cell) {
  if (open[cell]) return false;
  const int row = cell / kCols;
  const int col = cell % kCols;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) continue;
      const int r = row + dr;
      const int c = col + dc;
      if (r < 0 || r >= kRows || c < 0 || c >= kCols || !open[At(r, c)]) return false;
    }
  }
  return true;
}

// Small pieces of wall the template rooms are tiled from ('#' wall).
constexpr const char* kTemplates[] = {
    ".........", "#........", "##.......", "###......", "#.#......",
    "#..#.....", "#.......#", "##.#.....", "......##.", ".#.......",
    "#.#...#.#", "##.##....", "#...#....", ".........", "###.#....",
};

// The room's area: its top left cell and its size.
struct Area {
  int top, left, rows, cols;
};

// One template, turned (bit 0 swaps rows and columns, bits 1 and 2 mirror
// them), stamped with its top left corner at row br, column bc of the area.
void StampTemplate(Mask& open, const Area& area, int br, int bc, const char* t, int turn) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      int sr = r;
      int sc = c;
      if (turn & 1) std::swap(sr, sc);
      if (turn & 2) sr = 2 - sr;
      if (turn & 4) sc = 2 - sc;
      const int row = area.top + br + r;
      const int col = area.left + bc + c;
      if (br + r >= area.rows || bc + c >= area.cols || !Inner(row, col)) continue;
      open[At(row, col)] = t[sr * 3 + sc] == '.';
    }
  }
}

void StampTemplates(Mask& open, int top, int left, int rows, int cols, Random& random) {
  for (int br = 0; br < rows; br += 3) {
    for (int bc = 0; bc < cols; bc += 3) {
      const char* t = kTemplates[random.Below(static_cast<int>(std::size(kTemplates)))];
      const int turn = random.Below(8);
      StampTemplate(open, {top, left, rows, cols}, br, bc, t, turn);
    }
  }
}

void Carve(Mask& open, int top, int left, int rows, int cols, Random& random) {
  const int want = rows * cols * random.Between(45, 62) / 100;
  int row = top + rows / 2;
  int col = left + cols / 2;
  int dir = random.Below(4);
  int carved = 0;
  for (int guard = 0; carved < want && guard < 20000; ++guard) {
    if (!open[At(row, col)]) {
      open[At(row, col)] = true;
      ++carved;
    }
    if (random.Chance(20)) {  // widen now and then, so rooms are not only corridors
      const int side = (dir + 1 + 2 * random.Below(2)) % 4;
      const int r = row + kDirections[side].dRow;
      const int c = col + kDirections[side].dCol;
      if (r >= top && r < top + rows && c >= left && c < left + cols && !open[At(r, c)]) {
        open[At(r, c)] = true;
        ++carved;
      }
    }
    if (random.Chance(35)) dir = random.Below(4);
    const int r = row + kDirections[dir].dRow;
    const int c = col + kDirections[dir].dCol;
    if (r < top || r >= top + rows || c < left || c >= left + cols) {
      dir = random.Below(4);
      continue;
    }
    row = r;
    col = c;
  }
}

void Rectangles(Mask& open, int top, int left, int rows, int cols, Random& random) {
  const int count = random.Between(2, 4);
  for (int i = 0; i < count; ++i) {
    const int h = random.Between(2, std::max(2, rows - 1));
    const int w = random.Between(2, std::max(2, cols - 1));
    const int r0 = top + random.Below(std::max(1, rows - h + 1));
    const int c0 = left + random.Below(std::max(1, cols - w + 1));
    for (int r = r0; r < r0 + h; ++r) {
      for (int c = c0; c < c0 + w; ++c) open[At(r, c)] = true;
    }
  }
  // Walls jut into the open floor from its sides; a pillar standing alone
  // in the open only makes a hall look ragged.
  for (int r = top + 1; r < top + rows - 1; ++r) {
    for (int c = left + 1; c < left + cols - 1; ++c) {
      if (open[At(r, c)] && TouchesWall(open, At(r, c)) && random.Chance(12)) {
        open[At(r, c)] = false;
      }
    }
  }
}

void OpenRect(Mask& open, int r0, int c0, int h, int w) {
  for (int r = r0; r < r0 + h; ++r) {
    for (int c = c0; c < c0 + w; ++c) {
      if (Inner(r, c)) open[At(r, c)] = true;
    }
  }
}

// A hall and, behind a wall with a one-square door, a store room just large
// enough for the targets; the goal area is the store room.
void GoalRoom(Mask& open, Mask& goal, int boxes, int top, int left, int rows, int cols,
              Random& random) {
  const int roomCols = random.Between(2, 3);
  const int roomRows = std::min(rows, (boxes + 2 + roomCols - 1) / roomCols);
  const int hallCols = std::max(3, cols - roomCols - 1);
  OpenRect(open, top, left, rows, hallCols);
  const int roomTop = top + random.Below(rows - roomRows + 1);
  const int roomLeft = left + hallCols + 1;
  OpenRect(open, roomTop, roomLeft, roomRows, roomCols);
  OpenRect(goal, roomTop, roomLeft, roomRows, roomCols);
  open[At(roomTop + random.Below(roomRows), roomLeft - 1)] = true;  // the door
  // A few walls jut into the hall.
  for (int i = 0; i < rows * hallCols / 8; ++i) {
    const int r = top + random.Below(rows);
    const int c = left + random.Below(hallCols);
    if (TouchesWall(open, At(r, c))) open[At(r, c)] = false;
  }
}

// Two halls side by side, joined by a tunnel one square wide.
void TwoRooms(Mask& open, int top, int left, int rows, int cols, Random& random) {
  const int tunnel = random.Between(1, 3);
  const int leftCols = std::max(3, (cols - tunnel) / 2);
  const int rightCols = std::max(3, cols - tunnel - leftCols);
  const int leftRows = random.Between(std::max(3, rows - 3), rows);
  const int rightRows = random.Between(std::max(3, rows - 3), rows);
  const int leftTop = top + random.Below(rows - leftRows + 1);
  const int rightTop = top + random.Below(rows - rightRows + 1);
  OpenRect(open, leftTop, left, leftRows, leftCols);
  OpenRect(open, rightTop, left + leftCols + tunnel, rightRows, rightCols);
  const int lo = std::max(leftTop, rightTop);
  const int hi = std::min(leftTop + leftRows, rightTop + rightRows) - 1;
  const int row = lo + random.Below(std::max(1, hi - lo + 1));
  OpenRect(open, row, left + leftCols, 1, tunnel);
  for (int i = 0; i < rows * cols / 10; ++i) {
    const int r = top + random.Below(rows);
    const int c = left + random.Below(cols);
    if (open[At(r, c)] && TouchesWall(open, At(r, c))) open[At(r, c)] = false;
  }
}

// A loop one or two squares wide round a solid block, a wall or two jutting
// into it.
void Ring(Mask& open, int top, int left, int rows, int cols, Random& random) {
  OpenRect(open, top, left, rows, cols);
  const int width = random.Between(1, 2);
  for (int r = top + width; r < top + rows - width; ++r) {
    for (int c = left + width + 1; c < left + cols - width; ++c) open[At(r, c)] = false;
  }
  for (int i = 0; i < 3; ++i) {
    const int r = top + random.Below(rows);
    const int c = left + random.Below(cols);
    if (open[At(r, c)] && TouchesWall(open, At(r, c))) open[At(r, c)] = false;
  }
}

int Flood(const Mask& open, int start, Mask* seen) {
  seen->fill(false);
  (*seen)[start] = true;
  std::vector<int> reached;
  FloodFill(start, reached, BoardNeighbour, [&](int, int, int y) {
    if (!open[y] || (*seen)[y]) return false;
    (*seen)[y] = true;
    return true;
  });
  return static_cast<int>(reached.size());
}

int OpenNeighbours(const Mask& open, int cell) {
  int n = 0;
  for (int d = 0; d < 4; ++d) {
    const int y = Step(cell, d);
    n += y >= 0 && open[y];
  }
  return n;
}

// Keeps only the largest connected part of the floor.
void KeepLargest(Mask& open) {
  Mask seen{};
  Mask best{};
  int bestCount = 0;
  Mask done{};
  for (int i = 0; i < kCells; ++i) {
    if (!open[i] || done[i]) continue;
    const int n = Flood(open, i, &seen);
    for (int j = 0; j < kCells; ++j) done[j] = done[j] || seen[j];
    if (n > bestCount) bestCount = n, best = seen;
  }
  open = best;
}

// Fills every dead end, until none is left: they only ever trap a box.
void DropDeadEnds(Mask& open) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < kCells; ++i) {
      if (open[i] && OpenNeighbours(open, i) <= 1) open[i] = false, changed = true;
    }
  }
}

// The top left cells of the floor's open three-by-three blocks.
std::vector<int> OpenBlocks(const Mask& open) {
  std::vector<int> blocks;
  for (int r = 1; r + 2 <= kRows - 2; ++r) {
    for (int c = 1; c + 2 <= kCols - 2; ++c) {
      bool all = true;
      for (int i = 0; i < 9 && all; ++i) all = open[At(r + i / 3, c + i % 3)];
      if (all) blocks.push_back(At(r, c));
    }
  }
  return blocks;
}

// Whether all the floor is one part.
bool Connected(const Mask& open) {
  int total = 0;
  for (bool o : open) total += o;
  int start = -1;
  for (int i = 0; i < kCells && start < 0; ++i) {
    if (open[i]) start = i;
  }
  Mask seen{};
  return start >= 0 && Flood(open, start, &seen) == total;
}

// Keeps the largest connected part, drops dead ends (they only ever trap a
// box) and breaks up wide open floor, which makes for dull, slow puzzles.
void Tidy(Mask& open, Random& random, int allowedOpenBlocks) {
  for (int i = 0; i < kCells; ++i) {
    if (!Inner(i / kCols, i % kCols)) open[i] = false;
  }
  KeepLargest(open);
  DropDeadEnds(open);
  for (int guard = 0; guard < 200; ++guard) {
    const std::vector<int> blocks = OpenBlocks(open);
    if (static_cast<int>(blocks.size()) <= allowedOpenBlocks) break;
    const int b = blocks[random.Below(static_cast<int>(blocks.size()))];
    const int cell = b + At(random.Below(3), random.Below(3));
    // Only from a side: a wall standing alone in the open reads as noise.
    if (!TouchesWall(open, cell)) continue;
    open[cell] = false;
    if (!Connected(open)) open[cell] = true;
  }
  DropDeadEnds(open);
  KeepLargest(open);
  for (int i = 0; i < kCells; ++i) {
    if (LonePillar(open, i)) open[i] = true;
  }
}

// Pull distances of a lone box to the nearest target: the box at x moves to
// y = x + d when the keeper stands on y and can step back to y + d.
std::vector<int> NearestTargetDistance(const Mask& open, const std::vector<int>& targets) {
  std::vector<int> dist(kCells, 1 << 20);
  std::vector<int> queue;
  for (int t : targets) dist[t] = 0, queue.push_back(t);
  for (std::size_t qi = 0; qi < queue.size(); ++qi) {
    const int x = queue[qi];
    for (int d = 0; d < 4; ++d) {
      const int y = Step(x, d);
      if (y < 0 || !open[y]) continue;
      const int z = Step(y, d);
      if (z < 0 || !open[z] || dist[y] <= dist[x] + 1) continue;
      dist[y] = dist[x] + 1;
      queue.push_back(y);
    }
  }
  return dist;
}

struct WalkState {
  std::vector<int> boxes;
  int keeper = -1;
  int score = -1;
};

// A pull the keeper can make, and how likely the walk is to make it.
struct Pull {
  int box;  // index into boxes
  int dir;  // the keeper steps this way, the box follows
  int weight;
};

// A position of the backward walk: the floor, the boxes, the cells the
// keeper can walk to, and the boxes meant to stay home.
struct PullBoard {
  const Mask& open;
  const Mask& boxAt;
  const Mask& seen;
  const std::vector<int>& boxes;
  const std::vector<int>& lazyBoxes;
};

// Every pull from the position, weighted: the box pulled last, most of all
// on in the same way, before the others, a lazy box hardly ever. Returns the
// weights' sum.
int ListPulls(const PullBoard& at, int lastBox, int lastDir, std::vector<Pull>& pulls) {
  pulls.clear();
  int totalWeight = 0;
  for (std::size_t bi = 0; bi < at.boxes.size(); ++bi) {
    const int b = at.boxes[bi];
    for (int d = 0; d < 4; ++d) {
      // Keeper on k = b + d, steps on to k + d; the box comes to k.
      const int k = Step(b, d);
      if (k < 0 || !at.seen[k]) continue;
      const int k2 = Step(k, d);
      if (k2 < 0 || !at.open[k2] || at.boxAt[k2]) continue;
      int weight = 10;
      if (static_cast<int>(bi) == lastBox) weight = d == lastDir ? 60 : 25;
      if (std::find(at.lazyBoxes.begin(), at.lazyBoxes.end(), static_cast<int>(bi)) !=
          at.lazyBoxes.end()) {
        weight = 1;
      }
      pulls.push_back({static_cast<int>(bi), d, weight});
      totalWeight += weight;
    }
  }
  return totalWeight;
}

// How scattered a position of the backward walk is: each box's distance
// from a target, and more for a box off target. -1 when every lazy box has
// left home: a lazy box is meant to stay, so such a position does not count.
int PositionScore(const std::vector<int>& boxes, const std::vector<int>& targets,
                  const std::vector<int>& dist, const std::vector<int>& lazyBoxes) {
  auto home = [&](int x) { return std::find(targets.begin(), targets.end(), x) != targets.end(); };
  int score = 0;
  for (int x : boxes) score += dist[x] + (home(x) ? 0 : 3);
  bool lazyHome = lazyBoxes.empty();
  for (int bi : lazyBoxes) lazyHome = lazyHome || home(boxes[bi]);
  return lazyHome ? score : -1;
}

// Plays the level backwards from its solved position: the keeper walks and
// pulls boxes off their targets. Returns the most scattered position seen.
WalkState ReverseWalk(const Mask& open, const std::vector<int>& targets, int steps,
                      const std::vector<int>& lazyBoxes, Random& random) {
  std::vector<int> dist = NearestTargetDistance(open, targets);
  Mask boxAt{};
  std::vector<int> boxes = targets;
  for (int b : boxes) boxAt[b] = true;
  std::vector<int> free;
  for (int i = 0; i < kCells; ++i) {
    if (open[i] && !boxAt[i]) free.push_back(i);
  }
  WalkState best;
  if (free.empty()) return best;
  int keeper = free[random.Below(static_cast<int>(free.size()))];
  int lastBox = -1;
  int lastDir = -1;
  std::vector<int> reach;
  std::vector<Pull> pulls;
  for (int step = 0; step < steps; ++step) {
    Mask seen{};
    seen[keeper] = true;
    FloodFill(keeper, reach, BoardNeighbour, [&](int, int, int y) {
      if (!open[y] || boxAt[y] || seen[y]) return false;
      seen[y] = true;
      return true;
    });
    const int totalWeight =
        ListPulls({open, boxAt, seen, boxes, lazyBoxes}, lastBox, lastDir, pulls);
    if (pulls.empty()) break;
    int pick = random.Below(totalWeight);
    std::size_t chosen = 0;
    while (pick >= pulls[chosen].weight) pick -= pulls[chosen++].weight;
    const Pull p = pulls[chosen];
    const int b = boxes[p.box];
    const int k = Step(b, p.dir);
    boxAt[b] = false;
    boxAt[k] = true;
    boxes[p.box] = k;
    keeper = Step(k, p.dir);
    lastBox = p.box;
    lastDir = p.dir;
    const int score = PositionScore(boxes, targets, dist, lazyBoxes);
    if (score > best.score) best = {boxes, keeper, score};
  }
  return best;
}

// Outside cells shut in by walls show as black pits in the floor; small
// ones become wall. A large courtyard stays, it reads as a shape.
void FillSmallHoles(Grid& grid) {
  Mask seen{};
  for (int i = 0; i < kCells; ++i) {
    if (grid[i] != kOutside || seen[i]) continue;
    std::vector<int> part;
    seen[i] = true;
    FloodFill(i, part, BoardNeighbour, [&](int, int, int y) {
      if (seen[y] || grid[y] != kOutside) return false;
      seen[y] = true;
      return true;
    });
    const bool reachesEdge = std::any_of(part.begin(), part.end(), [](int x) {
      const int row = x / kCols;
      const int col = x % kCols;
      return row == 0 || row == kRows - 1 || col == 0 || col == kCols - 1;
    });
    if (!reachesEdge && part.size() <= 4) {
      for (int x : part) grid[x] = kWall;
    }
  }
}

// Counts how often the solution turns from one box to another.
int BoxSwitches(const Grid& grid, const std::string& solution) {
  std::array<int, kCells> id{};
  id.fill(-1);
  int keeper = -1;
  int next = 0;
  for (int i = 0; i < kCells; ++i) {
    if (grid[i] == kBoxOnFloor || grid[i] == kBoxOnTarget) id[i] = next++;
    if (IsKeeper(grid[i])) keeper = i;
  }
  int last = -1;
  int switches = 0;
  for (char c : solution) {
    int d = 0;
    switch (c) {
      case 'u':
      case 'U':
        d = 0;
        break;
      case 'r':
      case 'R':
        d = 1;
        break;
      case 'd':
      case 'D':
        d = 2;
        break;
      default:
        d = 3;
    }
    const int to = Step(keeper, d);
    if (c >= 'A' && c <= 'Z') {
      const int beyond = Step(to, d);
      if (id[to] != last && last >= 0) ++switches;
      last = id[to];
      id[beyond] = id[to];
      id[to] = -1;
    }
    keeper = to;
  }
  return switches;
}

}  // namespace

namespace {

// The h by w cells from (top, left) turned (bit 0 swaps rows and columns,
// bits 1 and 2 mirror them), as text, the keeper left out.
std::string TurnedKey(const Grid& grid, int top, int left, int h, int w, int turn) {
  const bool swap = turn & 1;
  const int oh = swap ? w : h;
  const int ow = swap ? h : w;
  std::string key;
  for (int r = 0; r < oh; ++r) {
    for (int c = 0; c < ow; ++c) {
      int sr = swap ? c : r;
      int sc = swap ? r : c;
      if (turn & 2) sr = h - 1 - sr;
      if (turn & 4) sc = w - 1 - sc;
      CellCode code = grid[At(top + sr, left + sc)];
      if (IsKeeperOnFloor(code)) code = kFloor;
      if (IsKeeperOnTarget(code)) code = kTarget;
      key += CellChar(code);
    }
    key += '\n';
  }
  return key;
}

}  // namespace

std::string ShapeKey(const Grid& grid) {
  int top = kRows, bottom = -1, left = kCols, right = -1;
  for (int i = 0; i < kCells; ++i) {
    if (grid[i] == kOutside) continue;
    top = std::min(top, i / kCols);
    bottom = std::max(bottom, i / kCols);
    left = std::min(left, i % kCols);
    right = std::max(right, i % kCols);
  }
  if (bottom < 0) return "";
  std::string best;
  for (int turn = 0; turn < 8; ++turn) {
    const std::string key = TurnedKey(grid, top, left, bottom - top + 1, right - left + 1, turn);
    if (best.empty() || key < best) best = key;
  }
  return best;
}

namespace {

// A room of the requested size in one of the styles, tidied: one connected
// part, no dead ends, few wide open blocks. Styles with a store room mark it
// in goal, where the targets go.
RoomStyle MakeRoom(const LevelRequest& request, Random& random, Mask& open, Mask& goal) {
  const int rows = random.Between(request.minRows, request.maxRows);
  const int cols = random.Between(request.minCols, request.maxCols);
  const int top = 1 + (kRows - 2 - rows) / 2;
  const int left = 1 + (kCols - 2 - cols) / 2;
  const auto style = static_cast<RoomStyle>(random.Below(6));
  open.fill(false);
  goal.fill(false);
  int openBlocks = request.boxes <= 3 ? 1 : 2;
  switch (style) {
    case RoomStyle::Templates:
      StampTemplates(open, top, left, rows, cols, random);
      break;
    case RoomStyle::Carved:
      Carve(open, top, left, rows, cols, random);
      break;
    case RoomStyle::Rectangles:
      Rectangles(open, top, left, rows, cols, random);
      break;
    case RoomStyle::GoalRoom:
      GoalRoom(open, goal, request.boxes, top, left, rows, cols, random);
      openBlocks += 2;  // the store room is meant to be open
      break;
    case RoomStyle::TwoRooms:
      TwoRooms(open, top, left, rows, cols, random);
      openBlocks += 1;
      break;
    case RoomStyle::Ring:
      Ring(open, top, left, rows, cols, random);
      break;
  }
  Tidy(open, random, openBlocks);
  for (int i = 0; i < kCells; ++i) goal[i] = goal[i] && open[i];
  return style;
}

// Cells a box can be pulled off: some neighbour and the cell beyond it open.
std::vector<int> PullableCells(const Mask& open, const std::vector<int>& cells) {
  std::vector<int> pullable;
  for (int c : cells) {
    for (int d = 0; d < 4; ++d) {
      const int k = Step(c, d);
      const int k2 = k < 0 ? -1 : Step(k, d);
      if (k >= 0 && k2 >= 0 && open[k] && open[k2]) {
        pullable.push_back(c);
        break;
      }
    }
  }
  return pullable;
}

// Targets go where a box can be pulled off them; half the time they
// cluster, as in a store room.
std::vector<int> PlaceTargets(std::vector<int> pullable, int boxes, Random& random) {
  std::vector<int> targets;
  if (random.Chance(50)) {
    const int seed = pullable[random.Below(static_cast<int>(pullable.size()))];
    auto manhattan = [&](int a) {
      return std::abs(a / kCols - seed / kCols) + std::abs(a % kCols - seed % kCols);
    };
    std::stable_sort(pullable.begin(), pullable.end(),
                     [&](int a, int b) { return manhattan(a) < manhattan(b); });
    pullable.resize(std::min<int>(static_cast<int>(pullable.size()), boxes * 2));
  }
  while (static_cast<int>(targets.size()) < boxes) {
    const int i = random.Below(static_cast<int>(pullable.size()));
    targets.push_back(pullable[i]);
    pullable.erase(pullable.begin() + i);
  }
  std::sort(targets.begin(), targets.end());
  return targets;
}

// The most scattered of a few backward plays from the solved position.
WalkState ScatterBoxes(const LevelRequest& request, const Mask& open,
                       const std::vector<int>& targets, Random& random) {
  std::vector<int> lazy;
  if (request.wantBoxOnTarget) {
    lazy.push_back(random.Below(request.boxes));
    if (request.boxes >= 6) lazy.push_back(random.Below(request.boxes));
  }
  // A walk that leaves too many boxes home loses to any that does not,
  // whatever its score: a level that starts mostly solved is no puzzle.
  const auto home = [&](const WalkState& s) {
    return static_cast<int>(std::count_if(s.boxes.begin(), s.boxes.end(), [&](int b) {
      return std::find(targets.begin(), targets.end(), b) != targets.end();
    }));
  };
  const auto tooManyHome = [&](const WalkState& s) {
    return request.maxBoxesOnTargets >= 0 && home(s) > request.maxBoxesOnTargets;
  };
  WalkState best;
  const int walks = 6;
  for (int w = 0; w < walks; ++w) {
    WalkState s = ReverseWalk(open, targets, 25 * request.boxes + 20, lazy, random);
    if (s.score < 0) continue;
    if (best.score < 0 || (tooManyHome(best) && !tooManyHome(s)) ||
        (tooManyHome(best) == tooManyHome(s) && s.score > best.score)) {
      best = s;
    }
  }
  return best;
}

// The level's grid: walls round the open cells, targets, boxes and the
// keeper, who must start on floor. Fails when there is no such floor.
// Whether any of a cell's eight neighbours is open.
bool NearOpen(const Mask& open, int i) {
  bool nearOpen = false;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      const int r = i / kCols + dr;
      const int c = i % kCols + dc;
      if (r >= 0 && r < kRows && c >= 0 && c < kCols && open[At(r, c)]) nearOpen = true;
    }
  }
  return nearOpen;
}

bool BuildGrid(const Mask& open, const std::vector<int>& targets, const WalkState& position,
               Grid& grid) {
  for (int i = 0; i < kCells; ++i)
    grid[i] = open[i] ? kFloor : NearOpen(open, i) ? kWall : kOutside;
  FillSmallHoles(grid);
  for (int t : targets) grid[t] = kTarget;
  for (int b : position.boxes) grid[b] = grid[b] == kTarget ? kBoxOnTarget : kBoxOnFloor;
  int keeper = position.keeper;
  if (grid[keeper] != kFloor) {
    // The keeper may stand anywhere it could walk to; it must not start on a target.
    Mask seen{};
    Mask passable{};
    for (int i = 0; i < kCells; ++i) passable[i] = grid[i] == kFloor || grid[i] == kTarget;
    Flood(passable, keeper, &seen);
    keeper = -1;
    for (int i = 0; i < kCells && keeper < 0; ++i) {
      if (seen[i] && grid[i] == kFloor) keeper = i;
    }
    if (keeper < 0) return false;
  }
  grid[keeper] = kKeeperStart;
  return true;
}

// Confirms the level with the solver and scores it: far (pushes), tangled
// (pushes beyond the straight-line bound, and how often the player must turn
// from one box to another) and hard to search.
std::optional<GeneratedLevel> Confirm(const LevelRequest& request, const Grid& grid,
                                      RoomStyle style, int openCells) {
  const int loose = static_cast<int>(std::count(grid.begin(), grid.end(), kBoxOnFloor));
  const int onTargets = static_cast<int>(std::count(grid.begin(), grid.end(), kBoxOnTarget));
  if (loose == 0) return std::nullopt;
  if (request.wantBoxOnTarget && onTargets == 0) return std::nullopt;
  if (request.maxBoxesOnTargets >= 0 && onTargets > request.maxBoxesOnTargets) return std::nullopt;
  Puzzle puzzle;
  if (!puzzle.Load(grid, nullptr)) return std::nullopt;
  SolveOptions options;
  options.goal = Goal::Pushes;
  options.limits.maxExpanded = request.solverBudget;
  const SolveResult solved = Solve(puzzle, options);
  if (solved.status != SolveStatus::Solved) return std::nullopt;
  const int switches = BoxSwitches(grid, solved.solution);
  GeneratedLevel level;
  level.grid = grid;
  level.style = style;
  level.pushOptimal = solved;
  level.quality = solved.pushes + 2.0 * (solved.pushes - solved.lowerBound) +
                  1.5 * std::max(0, switches - (request.boxes - 1)) +
                  2.0 * std::log2(1.0 + static_cast<double>(solved.expanded));
  level.openCells = openCells;
  level.boxesOnTargets = onTargets;
  level.greedySolves = GreedySolves(puzzle);
  return level;
}

}  // namespace

std::vector<GeneratedLevel> GenerateCandidates(const LevelRequest& request, Random& random) {
  std::vector<GeneratedLevel> found;
  for (int attempt = 0; attempt < request.candidates; ++attempt) {
    Mask open{};
    Mask goal{};
    const RoomStyle style = MakeRoom(request, random, open, goal);
    std::vector<int> cells;
    for (int i = 0; i < kCells; ++i) {
      if (open[i]) cells.push_back(i);
    }
    if (static_cast<int>(cells.size()) < 3 * request.boxes + 6) continue;
    std::vector<int> pullable = PullableCells(open, cells);
    if (static_cast<int>(pullable.size()) < request.boxes + 2) continue;
    // A store room takes all the targets when it can hold them.
    std::vector<int> inGoal;
    for (int c : pullable) {
      if (goal[c]) inGoal.push_back(c);
    }
    if (static_cast<int>(inGoal.size()) >= request.boxes) pullable = inGoal;
    const std::vector<int> targets = PlaceTargets(pullable, request.boxes, random);
    const WalkState position = ScatterBoxes(request, open, targets, random);
    if (position.score < 0) continue;
    Grid grid{};
    if (!BuildGrid(open, targets, position, grid)) continue;
    if (auto level = Confirm(request, grid, style, static_cast<int>(cells.size()))) {
      found.push_back(*level);
    }
  }
  return found;
}

}  // namespace cratory::levelgen
