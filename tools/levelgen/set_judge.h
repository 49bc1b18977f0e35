#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/level_notation.h"
#include "tools/levelgen/box_orders.h"
#include "tools/levelgen/floor_similarity.h"
#include "tools/levelgen/solution_cover.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {

// What the built-in set is held to, as data: one row per rule, judged by
// JudgeSet. The generator, `slot`, the report, scripts/make-levels.sh (via
// the report's exit status) and the level tests all judge by these rows, so a
// rule is switched on or off in one place (set_judge.cpp, kSetRules).
enum class Enforce {
  Off,   // not judged
  Warn,  // judged and printed; a miss fails nothing
  Hard,  // a miss fails the report, make-levels.sh and the tests
};

enum class RuleKind {
  GreedyFails,       // from `from`, the greedy player solves no level
  RulePlayersFail,   // from `from`, no rule player solves any level
  Detours,           // from `from`, at least `share` need more pushes than the matching bound
  MostlyIdeas,       // from `from`, more than half are Idea and the rest Forced
  AllIdeas,          // the last `count` levels are all Idea
  IdleHomeBoxes,     // no level has more than `count` home boxes its solution never moves
  NotSimilar,        // no two levels share `share` of their floor or more
  PushesPerBoxRise,  // pushes per box, ten levels at a time, never fall
  BoxesNeverFall,    // from `from`, no level has fewer boxes than the one before
  LastTenBoxes,      // each of the last ten levels has at least `count` boxes
  SomeStartHome,     // at least `count` levels start with a box on a target
  ProvenMoves,       // every stored solution is proven fewest in moves
};

struct SetRule {
  RuleKind kind = RuleKind::GreedyFails;
  Enforce enforce = Enforce::Off;
  int from = 1;          // first level the rule holds for
  int count = 0;         // a number of levels or boxes, as the kind says
  double share = 0;      // a share, as the kind says
  std::string_view why;  // one line: what the rule guards
};

// The rows in force.
const std::vector<SetRule>& SetRules();

// One level's figures, as far as the rules need them.
struct LevelMeasures {
  Grid grid{};
  int boxes = 0;
  int startHome = 0;  // boxes that start on a target
  int pushes = 0;     // fewest pushes, 0 when not found
  int bound = 0;      // the matching bound on pushes
  bool greedy = false;
  std::vector<bool> players;  // per RulePlayers()
  OrderCount orders;
  std::optional<SolutionCover> cover;  // of the stored solution
  Proof proof = Proof::None;
};

// Measures one level; `stored` is its stored solution, if any. Solves the
// level for its fewest pushes (the same search the report has always made).
LevelMeasures MeasureLevel(const Grid& grid, const StoredSolution* stored, std::string* error);

// One rule as judged on a set.
struct Verdict {
  SetRule rule;
  bool ok = true;
  std::string text;  // what was found, for the report
};

// Every rule not Off, in the table's order.
std::vector<Verdict> JudgeSet(const std::vector<LevelMeasures>& levels,
                              const std::vector<SetRule>& rules = SetRules());

// True when no Hard rule is missed.
bool Passes(const std::vector<Verdict>& verdicts);

// Why a candidate for level `slot` of a set of `count` levels could not
// stand there, by the Hard rules that judge one level at a time: the greedy
// player (whose verdict the caller has already), the rule players, the last
// levels' need of an idea, a floor too like one of `others` (the set's other
// levels). Empty when it could. Rules that judge the set as a whole (shares,
// rises) and the stored solution's cover are judged once the set is made.
std::string CandidateProblem(int slot, int count, const Grid& grid, bool greedySolves,
                             const std::vector<Grid>& others,
                             const std::vector<SetRule>& rules = SetRules());

// The smallest floor share the rules in force call alike (1 when none do).
double SimilarityLimit(const std::vector<SetRule>& rules = SetRules());

}  // namespace cratory::levelgen
