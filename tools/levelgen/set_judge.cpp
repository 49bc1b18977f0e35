/*
 * Holds the set's rule table and judges a set against it. MeasureLevel solves and probes one level
 * once, gathering the figures the rules read. JudgeSet hands every rule not Off to its judge; each
 * judge scans those figures, levels numbered from 1, and returns a verdict with a one-line report.
 * Passes fails the set only on a Hard miss. CandidateProblem applies, to a single candidate grid,
 * the Hard rules that need no finished set. SimilarityLimit gives the smallest floor share any
 * NotSimilar rule not Off calls alike.
 */
#include "tools/levelgen/set_judge.h"

#include <algorithm>
#include <cstdio>

#include "tools/levelgen/greedy.h"
#include "tools/levelgen/rule_players.h"
#include "tools/levelgen/solver.h"

namespace cratory::levelgen {

namespace {

// The set's rules. To switch a rule on once the set meets it, change its
// Warn to Hard; the report, make-levels.sh, `slot` and the tests follow.
//
// The size rules (pushes per box rising, box counts never falling, ten boxes
// in each of the last ten) measured how big the levels grow, not what they
// ask of a player; a level built round an idea may well have fewer boxes
// than the one before it. They stay printed so the ramp stays visible, as
// warnings only.
const std::vector<SetRule> kSetRules = {
    {RuleKind::GreedyFails, Enforce::Hard, 11, 0, 0,
     "after the first ten, a player without foresight solves nothing"},
    {RuleKind::RulePlayersFail, Enforce::Hard, 11, 0, 0,
     "after the first ten, no player with one rule and no plan solves a level"},
    {RuleKind::Detours, Enforce::Hard, 21, 0, 2.0 / 3,
     "from level 21 most levels make a box go round"},
    {RuleKind::MostlyIdeas, Enforce::Hard, 21, 0, 0,
     "from level 21 most levels need an idea and the rest a forced order"},
    {RuleKind::AllIdeas, Enforce::Hard, 0, 20, 0, "the last twenty levels all need an idea"},
    {RuleKind::IdleHomeBoxes, Enforce::Hard, 1, 2, 0, "few boxes are decoration"},
    {RuleKind::NotSimilar, Enforce::Hard, 1, 0, 0.70, "no level looks like another"},
    {RuleKind::NotSimilar, Enforce::Hard, 1, 0, 0.75, "no level is a copy of another"},
    {RuleKind::PushesPerBoxRise, Enforce::Warn, 1, 0, 0, "size: the work per box grows"},
    {RuleKind::BoxesNeverFall, Enforce::Warn, 2, 0, 0, "size: the boxes never fall"},
    {RuleKind::LastTenBoxes, Enforce::Warn, 0, 10, 0, "size: the last ten are the largest"},
    {RuleKind::SomeStartHome, Enforce::Hard, 1, 25, 0,
     "a fair share of rooms starts with boxes home"},
    // A level is kept for its idea even when its fewest moves are out of the
    // solver's reach; `cratory-levels check` holds every mark to the truth.
    {RuleKind::ProvenMoves, Enforce::Warn, 1, 0, 0,
     "every stored solution is proven fewest in moves"},
};

// "%.0f" rounds to a whole percent: a share of 2.0/3 prints "67%".
std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%", 100 * share);
  return text;
}

// Each level follows a space. After `most` of them, " ..." stands for the rest: {3, 7} gives " 3
// 7".
std::string List(const std::vector<int>& levels, int most = 100) {
  std::string text;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (static_cast<int>(i) == most) return text + " ...";
    text += ' ';
    text += std::to_string(levels[i]);
  }
  return text;
}

// An empty flag vector counts as no player solving.
bool AnyPlayer(const LevelMeasures& m) {
  return std::find(m.players.begin(), m.players.end(), true) != m.players.end();
}

// Serves both GreedyFails and RulePlayersFail, choosing the flag by the rule's kind. Clamping
// `from` to 1 keeps levels[n - 1] in range. A set shorter than `from` is not scanned at all and
// passes.
Verdict JudgeRulePlayersFail(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  const int from = std::max(rule.from, 1);
  Verdict v{rule, true, ""};
  std::vector<int> missed;
  const bool greedy = rule.kind == RuleKind::GreedyFails;
  for (int n = from; n <= count; ++n) {
    if (greedy ? levels[n - 1].greedy : AnyPlayer(levels[n - 1])) missed.push_back(n);
  }
  v.ok = missed.empty();
  v.text = std::string("from level ") + std::to_string(from) +
           (greedy ? " no level the greedy player solves" : " no level a rule player solves");
  if (!v.ok) v.text += ": " + std::to_string(missed.size()) + " solved:" + List(missed);
  return v;
}

Verdict JudgeDetours(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  const int from = std::max(rule.from, 1);
  Verdict v{rule, true, ""};
  int detours = 0;
  // A bool adds as 0 or 1. A level whose pushes were not found has pushes 0, so it never counts as
  // a detour.
  for (int n = from; n <= count; ++n) detours += levels[n - 1].pushes > levels[n - 1].bound;
  const int of = std::max(0, count - from + 1);
  // `of` is the number of levels judged. The 1e-9 slack keeps exact shares from failing on
  // rounding: with 30 judged and share 2/3, 20 detours meet 20.0.
  v.ok = detours >= rule.share * of - 1e-9;
  v.text = "from level " + std::to_string(from) + " at least " + Percent(rule.share) +
           " need more pushes than the matching bound: " + std::to_string(detours) + " of " +
           std::to_string(of);
  return v;
}

Verdict JudgeMostlyIdeas(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  const int from = std::max(rule.from, 1);
  Verdict v{rule, true, ""};
  std::vector<int> missed;
  int ideas = 0;
  for (int n = from; n <= count; ++n) {
    const OrderClass c = levels[n - 1].orders.cls;
    ideas += c == OrderClass::Idea;
    if (c != OrderClass::Idea && c != OrderClass::Forced) missed.push_back(n);
  }
  const int of = std::max(0, count - from + 1);
  // Strictly more than half must be Idea: of 80 judged, 40 fail and 41 pass. Every level that is
  // not Idea must also be Forced.
  v.ok = missed.empty() && 2 * ideas > of;
  v.text = "from level " + std::to_string(from) +
           " most need an idea, the rest a forced order: " + std::to_string(ideas) + " of " +
           std::to_string(of) + " need an idea";
  if (!missed.empty()) v.text += "; neither:" + List(missed);
  return v;
}

Verdict JudgeAllIdeas(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  Verdict v{rule, true, ""};
  std::vector<int> missed;
  // The last `count` levels, clamped to level 1 when the set is shorter. With 100 levels and count
  // 20, levels 81 to 100 are checked.
  for (int n = std::max(1, count - rule.count + 1); n <= count; ++n) {
    if (levels[n - 1].orders.cls != OrderClass::Idea) missed.push_back(n);
  }
  v.ok = missed.empty();
  v.text = "the last " + std::to_string(rule.count) + " all need an idea" +
           (v.ok ? "" : ": not" + List(missed));
  return v;
}

Verdict JudgeIdleHomeBoxes(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  const int from = std::max(rule.from, 1);
  Verdict v{rule, true, ""};
  std::vector<int> missed;
  int idle = 0;
  for (int n = from; n <= count; ++n) {
    const auto& cover = levels[n - 1].cover;
    // A level without a cover (no stored solution, or none could be found) is skipped. It adds
    // nothing to the total and cannot miss.
    if (!cover) continue;
    idle += cover->idleHomeBoxes;
    if (cover->idleHomeBoxes > rule.count) missed.push_back(n);
  }
  v.ok = missed.empty();
  v.text = "at most " + std::to_string(rule.count) +
           " home boxes a level that the solution never moves: " + std::to_string(idle) +
           " in all" + (v.ok ? "" : "; more at" + List(missed));
  return v;
}

Verdict JudgeNotSimilar(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  Verdict v{rule, true, ""};
  std::vector<Grid> grids(levels.size());
  std::transform(levels.begin(), levels.end(), grids.begin(),
                 [](const LevelMeasures& m) { return m.grid; });
  // The grids are copied out for SimilarPairs. The text gives the count of all pairs but prints at
  // most 24 of them as first/second.
  const auto pairs = SimilarPairs(grids, rule.share);
  v.ok = pairs.empty();
  v.text = "no two levels share " + Percent(rule.share) +
           " of their floor: " + std::to_string(pairs.size()) + " pairs do";
  for (std::size_t i = 0; i < pairs.size() && i < 24; ++i) {
    v.text += ' ';
    v.text += std::to_string(pairs[i].first);
    v.text += '/';
    v.text += std::to_string(pairs[i].second);
  }
  return v;
}

Verdict JudgePushesPerBoxRise(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  Verdict v{rule, true, ""};
  double previous = 0;
  v.text = "pushes per box, ten levels at a time, not falling:";
  // Groups of ten levels: indices 0–9, 10–19 and so on, the last group possibly short. Because
  // `previous` starts at 0, the first group always passes. Ratios 2.50 then 2.40 fail.
  for (int d = 0; d * 10 < count; ++d) {
    int pushes = 0;
    int boxes = 0;
    for (int i = d * 10; i < std::min(count, d * 10 + 10); ++i) {
      pushes += levels[i].pushes, boxes += levels[i].boxes;
    }
    // max(boxes, 1) avoids dividing by zero in a group whose levels have no boxes counted.
    const double ratio = static_cast<double>(pushes) / std::max(boxes, 1);
    v.ok = v.ok && ratio >= previous;
    previous = ratio;
    char text[16];
    std::snprintf(text, sizeof text, " %.2f", ratio);
    v.text += text;
  }
  return v;
}

Verdict JudgeBoxesNeverFall(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  const int from = std::max(rule.from, 1);
  Verdict v{rule, true, ""};
  std::vector<int> missed;
  // Starts at from + 1, so level `from` is compared only as the earlier of a pair. With `from` 2,
  // the first check is level 3 against level 2.
  for (int n = from + 1; n <= count; ++n) {
    if (n >= 2 && levels[n - 1].boxes < levels[n - 2].boxes) missed.push_back(n);
  }
  v.ok = missed.empty();
  v.text = "from level " + std::to_string(from) +
           " no level has fewer boxes than the one before it" +
           (v.ok ? "" : ": fewer at" + List(missed));
  return v;
}

Verdict JudgeLastTenBoxes(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  Verdict v{rule, true, ""};
  std::vector<int> missed;
  // The window is always the last ten levels. rule.count sets only the box minimum.
  for (int n = std::max(1, count - 9); n <= count; ++n) {
    if (levels[n - 1].boxes < rule.count) missed.push_back(n);
  }
  v.ok = missed.empty();
  v.text = "each of the last ten with at least " + std::to_string(rule.count) + " boxes" +
           (v.ok ? "" : ": not" + List(missed));
  return v;
}

Verdict JudgeSomeStartHome(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  Verdict v{rule, true, ""};
  int home = 0;
  // Counts levels with at least one box home, not the boxes themselves.
  for (const LevelMeasures& m : levels) home += m.startHome > 0;
  v.ok = home >= rule.count;
  v.text = "at least " + std::to_string(rule.count) +
           " levels start with a box on a target: " + std::to_string(home);
  return v;
}

Verdict JudgeProvenMoves(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  const int count = static_cast<int>(levels.size());
  Verdict v{rule, true, ""};
  int proven = 0;
  for (const LevelMeasures& m : levels) proven += m.proof == Proof::Moves;
  // A level with no stored solution keeps Proof::None and counts as unproven.
  v.ok = proven == count;
  v.text =
      "solutions proven fewest moves: " + std::to_string(proven) + " of " + std::to_string(count);
  return v;
}

Verdict Judge(const SetRule& rule, const std::vector<LevelMeasures>& levels) {
  switch (rule.kind) {
    case RuleKind::GreedyFails:
    case RuleKind::RulePlayersFail:
      return JudgeRulePlayersFail(rule, levels);
    case RuleKind::Detours:
      return JudgeDetours(rule, levels);
    case RuleKind::MostlyIdeas:
      return JudgeMostlyIdeas(rule, levels);
    case RuleKind::AllIdeas:
      return JudgeAllIdeas(rule, levels);
    case RuleKind::IdleHomeBoxes:
      return JudgeIdleHomeBoxes(rule, levels);
    case RuleKind::NotSimilar:
      return JudgeNotSimilar(rule, levels);
    case RuleKind::PushesPerBoxRise:
      return JudgePushesPerBoxRise(rule, levels);
    case RuleKind::BoxesNeverFall:
      return JudgeBoxesNeverFall(rule, levels);
    case RuleKind::LastTenBoxes:
      return JudgeLastTenBoxes(rule, levels);
    case RuleKind::SomeStartHome:
      return JudgeSomeStartHome(rule, levels);
    case RuleKind::ProvenMoves:
      return JudgeProvenMoves(rule, levels);
  }
  // Reached only for a value outside the enumeration, which is treated as passed.
  return {rule, true, ""};
}

}  // namespace

const std::vector<SetRule>& SetRules() {
  return kSetRules;
}

LevelMeasures MeasureLevel(const Grid& grid, const StoredSolution* stored, std::string* error) {
  LevelMeasures m;
  m.grid = grid;
  Puzzle puzzle;
  // A grid the puzzle refuses leaves the measures with only the grid filled in; *error says why.
  if (!puzzle.Load(grid, error)) return m;
  m.boxes = static_cast<int>(puzzle.Boxes().size());
  m.startHome = static_cast<int>(std::count_if(puzzle.Boxes().begin(), puzzle.Boxes().end(),
                                               [&](int b) { return puzzle.IsTarget(b); }));
  SolveOptions options;
  options.goal = Goal::Pushes;
  // One search for fewest pushes. The lower bound is recorded even when the level is not solved,
  // while pushes stays 0 then.
  const SolveResult r = Solve(puzzle, options);
  if (r.status == SolveStatus::Solved) m.pushes = r.pushes;
  m.bound = r.lowerBound;
  m.greedy = GreedySolves(puzzle);
  // The rule players are run on the grid itself, not on the loaded puzzle.
  m.players = RulePlayersSolving(grid);
  m.orders = CountBoxOrders(puzzle);
  if (stored) {
    m.proof = stored->proof;
    m.cover = CoverOf(grid, stored->keys, error);
  }
  return m;
}

std::vector<Verdict> JudgeSet(const std::vector<LevelMeasures>& levels,
                              const std::vector<SetRule>& rules) {
  std::vector<Verdict> verdicts;
  for (const SetRule& rule : rules) {
    // Off rules give no verdict, so the verdicts keep the table's order without those rows.
    if (rule.enforce != Enforce::Off) verdicts.push_back(Judge(rule, levels));
  }
  return verdicts;
}

bool Passes(const std::vector<Verdict>& verdicts) {
  // A Warn or Off miss never fails, and an empty list passes.
  return std::all_of(verdicts.begin(), verdicts.end(),
                     [](const Verdict& v) { return v.ok || v.rule.enforce != Enforce::Hard; });
}

namespace {

// Why one Hard rule keeps the candidate out of the slot; empty when it does
// not.
std::string CandidateBreaks(const SetRule& rule, int slot, int count, const Grid& grid,
                            bool greedySolves, const std::vector<Grid>& others) {
  switch (rule.kind) {
    case RuleKind::GreedyFails:
      // ?: binds looser than &&, so this reads (slot >= from && greedySolves).
      return slot >= rule.from && greedySolves ? "solved by the greedy player" : "";
    case RuleKind::RulePlayersFail: {
      if (slot < rule.from) return "";
      const std::vector<bool> players = RulePlayersSolving(grid);
      const bool solved = std::find(players.begin(), players.end(), true) != players.end();
      return solved ? "solved by a rule player" : "";
    }
    case RuleKind::AllIdeas: {
      // Only slots among the last rule.count are judged: with count 100 and 20 in the rule, that
      // is slots 81 to 100.
      if (slot <= count - rule.count) return "";
      Puzzle puzzle;
      // A grid that fails to load counts as needing no idea, so it is refused.
      const bool idea =
          puzzle.Load(grid, nullptr) && CountBoxOrders(puzzle).cls == OrderClass::Idea;
      return idea ? "" : "needs no idea";
    }
    case RuleKind::NotSimilar: {
      const bool alike = std::any_of(others.begin(), others.end(), [&](const Grid& other) {
        // "At or above" the share counts as alike, as the rule's kind says. The table holds rows
        // at 0.70 and 0.75, and the 0.70 row, listed first, refuses first.
        return FloorOverlap(grid, other) >= rule.share;
      });
      return alike ? "like another level" : "";
    }
    // Rules that judge the set as a whole give no reason here.
    default:
      return "";
  }
}

}  // namespace

std::string CandidateProblem(int slot, int count, const Grid& grid, bool greedySolves,
                             const std::vector<Grid>& others, const std::vector<SetRule>& rules) {
  // The first Hard rule in table order that refuses supplies the reason. With the table as shown,
  // the greedy player is checked before the costlier rule-player runs.
  for (const SetRule& rule : rules) {
    if (rule.enforce != Enforce::Hard) continue;
    std::string why = CandidateBreaks(rule, slot, count, grid, greedySolves, others);
    if (!why.empty()) return why;
  }
  return "";
}

double SimilarityLimit(const std::vector<SetRule>& rules) {
  // Both Hard and Warn rows count. With the table's 0.70 and 0.75 rows the limit is 0.70.
  double limit = 1;
  for (const SetRule& rule : rules) {
    if (rule.kind == RuleKind::NotSimilar && rule.enforce != Enforce::Off) {
      limit = std::min(limit, rule.share);
    }
  }
  return limit;
}

}  // namespace cratory::levelgen
