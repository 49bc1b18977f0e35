#include "tools/levelgen/set_maker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/levelgen/level_check.h"
#include "tools/levelgen/set_judge.h"
#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

namespace {

// Difficulty as the solver sees it: its effort to prove the fewest pushes,
// and how many pushes that takes.
double Difficulty(const SolveResult& s) {
  return std::log2(1.0 + static_cast<double>(s.expanded)) + s.pushes / 5.0;
}
constexpr double kEasiest = 5.5;
constexpr double kHardest = 22.0;
constexpr double kBoxWeight = 1.5;

// A room not worth a level: one the level rules refuse, or a few straight
// pushes.
bool TooPlain(const GeneratedLevel& level, int boxes) {
  const SolveResult& s = level.pushOptimal;
  return !CheckLevel(level.grid).empty() || s.pushes < 2 * boxes + 1 || s.moves < 4 * boxes + 6;
}

}  // namespace

// The difficulty wanted in each slot rises steadily from the first
// generated level to the last.
double WantedDifficulty(int slot) {
  return kEasiest + (kHardest - kEasiest) * (slot - kFirstGenerated) /
                        (cratory::kLevelCount - kFirstGenerated);
}

// The level for one slot. Levels a player without foresight solves are not
// taken after the first ten; from level 21 a box that must make a detour
// (more pushes than the matching bound) counts for much, and a floor much
// like one already taken is not taken. Among the rest, the one whose
// difficulty lies nearest the wanted rise; among near ones, the most
// tangled. More rooms are tried until one lands near the wanted difficulty.
std::optional<Made> PickForSlot(std::uint64_t seed, int slot, const std::set<std::string>& shapes,
                                const std::vector<Grid>& taken) {
  Random random(seed * 1'000'003ULL + static_cast<std::uint64_t>(slot));
  const LevelRequest request = RequestFor(slot, BoxesFor(slot));
  const double wanted = WantedDifficulty(slot);
  std::optional<Made> pick;
  double bestScore = 0;
  for (int round = 0; round < 8; ++round) {
    for (const GeneratedLevel& level : GenerateCandidates(request, random)) {
      if (TooPlain(level, request.boxes) || shapes.count(ShapeKey(level.grid))) continue;
      if (!CandidateProblem(slot, kLevelCount, level.grid, level.greedySolves, taken).empty()) {
        continue;
      }
      const SolveResult& s = level.pushOptimal;
      const double difficulty = Difficulty(s);
      const int detour = s.pushes - s.lowerBound;
      double score = -3.0 * std::abs(difficulty - wanted) + 0.1 * level.quality;
      if (DetoursWanted(slot)) score += detour > 0 ? 4.0 + std::min(detour, 6) : -6.0;
      if (!pick || score > bestScore) {
        pick = Made{level.grid, slot, difficulty, request.boxes};
        bestScore = score;
      }
    }
    if (pick && std::abs(pick->difficulty - wanted) <= 1.5) break;
  }
  return pick;
}

// Whether the set's rules want the level in this slot to make a box go
// round (more pushes than the matching bound): the generator favours such
// rooms there and `slot` takes no other.
bool DetoursWanted(int slot) {
  const auto& rules = SetRules();
  return std::any_of(rules.begin(), rules.end(), [&](const SetRule& rule) {
    return rule.kind == RuleKind::Detours && rule.enforce == Enforce::Hard && slot >= rule.from;
  });
}

// How many boxes the level in slot n (2..100) gets: a few of the small
// counts, then about eleven levels for each count up to ten.
int BoxesFor(int slot) {
  static const int kTiers[][2] = {{2, 8},  {3, 11}, {4, 12}, {5, 12}, {6, 12},
                                  {7, 11}, {8, 11}, {9, 11}, {10, 11}};
  int at = kFirstGenerated;
  for (const auto& tier : kTiers) {
    at += tier[1];
    if (slot < at) return tier[0];
  }
  return 10;
}

LevelRequest RequestFor(int slot, int boxes) {
  LevelRequest r;
  r.boxes = boxes;
  const int b = r.boxes;
  // Rooms grow with the boxes but stay tight enough for boxes to get in
  // each other's way.
  r.minRows = std::min(8, 4 + b / 2 + (b > 2));
  r.maxRows = std::min(11, 6 + b / 2 + b / 4);
  r.minCols = std::min(9, 5 + b / 2);
  r.maxCols = std::min(13, 7 + b / 2 + b / 3);
  // Every third level with three boxes or more starts with some already home.
  r.wantBoxOnTarget = b >= 3 && slot % 3 == 1;
  r.candidates = 16;
  r.solverBudget = b <= 5 ? 60'000 : 150'000;
  return r;
}

void OrderMade(std::vector<Made>& made) {
  // Difficulty rises level by level; the weight on boxes keeps their count
  // rising with it, so that the last levels are the ones with most boxes.
  std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) {
    return a.difficulty + kBoxWeight * a.boxes < b.difficulty + kBoxWeight * b.boxes;
  });
  // The hardest are the last ten, and they hold the most boxes.
  std::stable_partition(made.begin(), made.end(), [](const Made& m) { return m.boxes < 10; });
  // From one level to the next the boxes may drop by one, not more: a level
  // with fewer moves forward past those with many more.
  for (std::size_t i = 1; i < made.size(); ++i) {
    for (std::size_t j = i; j > 0 && made[j].boxes < made[j - 1].boxes - 1; --j) {
      std::swap(made[j], made[j - 1]);
    }
  }
}

namespace {

// What a room for a slot is measured against.
struct SlotAim {
  int slot, boxes, oldBoxes, oldPushes;
  bool oldProven;
  std::optional<double> most, least;
};

struct Scored {
  double perBox;
  GeneratedLevel level;
};

struct SlotRejections {
  int rooms = 0;
  std::map<std::string, int> count;  // by reason
};

// Why a room may not replace the level in the slot; nothing when it may.
std::optional<std::string> Rejection(const GeneratedLevel& level, const SlotAim& aim,
                                     const std::set<std::string>& shapes,
                                     const std::vector<Grid>& others, std::size_t count) {
  const SolveResult& s = level.pushOptimal;
  const int boxes = aim.boxes;
  if (TooPlain(level, boxes)) return "too plain";
  if (DetoursWanted(aim.slot) && s.pushes <= s.lowerBound) return "without a detour";
  if (aim.most && s.pushes > *aim.most * boxes) return "over the most pushes per box";
  if (aim.least && s.pushes < *aim.least * boxes) return "under the least pushes per box";
  const bool better =
      aim.most ? s.pushes * aim.oldBoxes < aim.oldPushes * boxes : s.pushes > aim.oldPushes;
  if (aim.oldProven && !aim.least && !better) {
    return aim.most ? "with no fewer pushes per box than the proven level there"
                    : "with no more pushes than the proven level there";
  }
  if (shapes.count(ShapeKey(level.grid))) return "the same as another level";
  std::string why =
      CandidateProblem(aim.slot, static_cast<int>(count), level.grid, level.greedySolves, others);
  if (!why.empty()) return why;
  return std::nullopt;
}

}  // namespace

std::optional<SlotSearch> SearchSlot(const SlotRequest& request,
                                     const std::vector<NamedGrid>& levels,
                                     const std::map<int, StoredSolution>& stored,
                                     std::string* error) {
  const int slot = request.slot;
  if (slot < kFirstGenerated || slot > static_cast<int>(levels.size())) {
    *error = "slot " + std::to_string(slot) + " is not a generated level";
    return std::nullopt;
  }
  Puzzle oldPuzzle;
  if (!oldPuzzle.Load(levels[slot - 1].grid, error)) return std::nullopt;
  SlotSearch search;
  const int oldBoxes = static_cast<int>(oldPuzzle.Boxes().size());
  const int boxes = search.boxes = request.boxes.value_or(oldBoxes);
  SolveOptions pushesOnly;
  pushesOnly.goal = Goal::Pushes;
  const SolveResult oldBest = Solve(oldPuzzle, pushesOnly);
  const int oldPushes = oldBest.status == SolveStatus::Solved ? oldBest.pushes : 0;
  const double oldPerBox = static_cast<double>(oldPushes) / oldBoxes;
  const std::optional<double> most = request.mostPushesPerBox;
  const std::optional<double> least = request.leastPushesPerBox;
  const double aim = search.aim = std::min(request.pushesPerBox.value_or(least.value_or(oldPerBox)),
                                           most.value_or(std::numeric_limits<double>::infinity()));
  // A level already proven gives way only to one that moves its pushes per
  // box the way asked: more pushes, or under an upper aim fewer pushes per
  // box, never a level merely as good. Given a range, a room inside it is
  // the way asked: it serves to change a level's boxes while its ten keeps
  // its pushes per box, where the old level's pushes say nothing.
  const bool oldProven = search.oldProven =
      stored.count(slot) && stored.at(slot).proof == Proof::Moves;
  std::set<std::string> shapes;
  std::vector<Grid> others;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
    if (i == slot - 1) continue;
    shapes.insert(ShapeKey(levels[i].grid));
    others.push_back(levels[i].grid);
  }
  LevelRequest levelRequest = RequestFor(slot, boxes);
  levelRequest.maxBoxesOnTargets = request.maxHome;
  Random random(request.seed * 1'000'003ULL + static_cast<std::uint64_t>(slot));
  SlotRejections rejected;
  std::vector<Scored> fit;
  const SlotAim slotAim{slot, boxes, oldBoxes, oldPushes, oldProven, most, least};
  for (int round = 0; round < request.rounds; ++round) {
    for (GeneratedLevel& level : GenerateCandidates(levelRequest, random)) {
      ++rejected.rooms;
      if (const auto why = Rejection(level, slotAim, shapes, others, levels.size()); why) {
        ++rejected.count[*why];
        continue;
      }
      fit.push_back({static_cast<double>(level.pushOptimal.pushes) / boxes, std::move(level)});
    }
  }
  // Rooms that reach the aim first, the most tangled of them first; then
  // the rest, nearest the aim first.
  std::stable_sort(fit.begin(), fit.end(), [&](const Scored& a, const Scored& b) {
    const double ra = std::min(a.perBox, aim);
    const double rb = std::min(b.perBox, aim);
    if (ra != rb) return ra > rb;
    return a.level.quality > b.level.quality;
  });
  if (static_cast<int>(fit.size()) > request.proofs) fit.resize(request.proofs);
  for (Scored& scored : fit) search.rooms.push_back(std::move(scored.level));
  search.rejected = "of " + std::to_string(rejected.rooms) + " solved rooms: ";
  for (const auto& [why, count] : rejected.count) {
    search.rejected += std::to_string(count);
    search.rejected += ' ';
    search.rejected += why;
    search.rejected += ", ";
  }
  return search;
}

}  // namespace cratory::levelgen
