// Makes the built-in levels 2 to 100 and their solutions.
//   cratory-generate --seed N [--count K] [--record-mib M] LEVELS.txt SOLUTIONS.txt
//       keeps level 1 of LEVELS.txt, writes levels 2 to K (100) after it, and one
//       solution per level to SOLUTIONS.txt; prints a table of figures. Each
//       solution is searched within M MiB (1536): less gives a quick preview
//       with fewer proofs.
//   cratory-generate figures LEVELS.txt [SOLUTIONS.txt]
//       the same table for the levels as they are, solving every level again;
//       given SOLUTIONS.txt, writes the solutions found there.
//   cratory-generate report LEVELS.txt SOLUTIONS.txt
//       each level's measures and the set's rules judged on them
//       (tools/levelgen/set_judge.h); exit status 1 when a Hard rule is missed.
//   cratory-generate measure LEVEL.txt [LEVELS.txt]
//       one level written as text, solved and measured as the report
//       measures a level; given the set, the levels whose floor is like it.
//   cratory-generate slot N [--seed S] [--rounds R] [--proofs K] [--record-mib M]
//                    [--pushes-per-box P] [--most-pushes-per-box Q]
//                    [--least-pushes-per-box L] [--boxes B] [--max-home H]
//                    LEVELS.txt SOLUTIONS.txt
//       replaces level N (2..100) by a new one with B boxes (as many as the
//       old level) whose fewest moves are proven within M MiB (192), and
//       rewrites its lines in both files. Of 16 R rooms (320), the K (12)
//       nearest P pushes per box (the old level's, at most Q) are tried; with
//       Q, only rooms of at most Q pushes per box; with L, only rooms of at
//       least L (then aimed at when P is not given); with H, only rooms where
//       at most H boxes start on a target. A level whose fewest moves are
//       proven already is only replaced by one with more pushes, or, given Q,
//       by one with fewer pushes per box; given L, by any room between L and
//       Q, since the range itself is what is asked (a count of boxes changed
//       with the pushes per box of its ten kept). Every replacement kept in the set is
//       listed in resources/levels/replacements.txt, which
//       scripts/make-levels.sh replays.
//   cratory-generate swap A B LEVELS.txt SOLUTIONS.txt
//       exchanges levels A and B (2..100), grids and solution lines, so that
//       a player meets them the other way round. Two levels of one ten change
//       no figure of the set; a swap kept in the set is listed in
//       replacements.txt as well.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"
#include "engine/level_notation.h"
#include "tools/levelgen/generator.h"
#include "tools/levelgen/greedy.h"
#include "tools/levelgen/input_file.h"
#include "tools/levelgen/level_check.h"
#include "tools/levelgen/record.h"
#include "tools/levelgen/rule_players.h"
#include "tools/levelgen/set_files.h"
#include "tools/levelgen/set_judge.h"
#include "tools/levelgen/set_maker.h"
#include "tools/levelgen/solver.h"
#include "tools/levelgen/text_level.h"
#include "tools/levelgen/verify.h"

namespace {

using cratory::CommandLine;
using cratory::Grid;
using namespace cratory::levelgen;

// The exit status of a command that could not do its work.
constexpr int kFailed = 2;

int Fail(const std::string& message) {
  std::cerr << "cratory-generate: " << message << "\n";
  return kFailed;
}

void PrintFiguresHeader() {
  std::printf(
      "level\tboxes\ton_target\topen\tpushes\tmoves\toptimal\tpush_opt\texpanded\tcpu_s\tmib\n");
}

void PrintFiguresRow(std::size_t n, const Figures& f) {
  const std::string proof(f.proof == Proof::None ? "-" : ProofName(f.proof));
  std::printf("%zu\t%d\t%d\t%d\t%d\t%d\t%s\t%d\t%zu\t%.3f\t%.0f\n", n, f.boxes, f.onTargets,
              f.openCells, f.pushes, f.moves, proof.c_str(), f.optimalPushes, f.expanded, f.seconds,
              f.mib);
  std::fflush(stdout);
}

// The solutions file of a set of figures, one entry per level.
std::string SolutionsText(const std::vector<Figures>& figures) {
  std::vector<std::string> entries;
  entries.reserve(figures.size());
  for (const Figures& f : figures) entries.push_back(SolutionEntry(f.solution, f.proof));
  return SolutionsFileText(entries);
}

// Level 1 as it stands in the file: the text before it and its block, kept
// line for line.
struct LevelOne {
  Grid grid;
  std::string text;
};
bool ReadLevelOne(const std::string& levelsPath, LevelOne* one, std::string* error) {
  std::string text;
  const auto existing = ReadLevelsFile(levelsPath, error, &text);
  if (!existing) return false;
  if (existing->empty() || existing->front().name != "BOX1") {
    *error = levelsPath + ": level BOX1 must come first";
    return false;
  }
  one->grid = existing->front().grid;
  one->text = text.substr(0, text.find("BOX1")) + "BOX1\n" + cratory::FormatGrid(one->grid);
  return true;
}

// Writes both files of a set; 0, or the failure said.
int WriteBoth(const std::string& levelsPath, const std::string& levelsText,
              const std::string& solutionsPath, const std::string& solutionsText) {
  std::string error;
  if (!WriteTextFile(levelsPath, levelsText, &error)) return Fail(error);
  if (!WriteTextFile(solutionsPath, solutionsText, &error)) return Fail(error);
  return 0;
}

// Solves every level for the record and writes both files.
int WriteSet(std::uint64_t seed, const LevelOne& one, const std::vector<Made>& made,
             std::size_t mib, const std::string& levelsPath, const std::string& solutionsPath) {
  std::string error;
  std::vector<Figures> figures(1);
  if (!SolveForRecord(one.grid, mib, &figures[0], &error)) return Fail("level 1: " + error);
  std::ostringstream levels;
  levels << one.text;
  levels << "\n; Levels 2 to 100 are made by cratory-generate --seed " << seed
         << " (scripts/make-levels.sh);\n; a level whose fewest moves could not be proven is "
            "then replaced by\n; cratory-generate slot N --seed "
         << seed + 1
         << ", and then come the replacements listed in replacements.txt.\n"
            "; Levels drawn by hand come from handmade.txt, each with a comment naming its\n"
            "; idea (resources/levels/ideas.md).\n";
  for (std::size_t i = 0; i < made.size(); ++i) {
    const int n = static_cast<int>(i) + kFirstGenerated;
    Figures f;
    if (!SolveForRecord(made[i].grid, mib, &f, &error)) {
      return Fail("level " + std::to_string(n) + ": " + error);
    }
    figures.push_back(f);
    levels << "\nBOX" << n << "\n" << cratory::FormatGrid(made[i].grid);
  }
  if (const int failed =
          WriteBoth(levelsPath, levels.str(), solutionsPath, SolutionsText(figures))) {
    return failed;
  }
  PrintFiguresHeader();
  for (std::size_t i = 0; i < figures.size(); ++i) PrintFiguresRow(i + 1, figures[i]);
  return 0;
}

int Generate(std::uint64_t seed, int count, std::size_t mib, const std::string& levelsPath,
             const std::string& solutionsPath) {
  LevelOne one;
  std::string error;
  if (!ReadLevelOne(levelsPath, &one, &error)) return Fail(error);
  std::set<std::string> shapes{ShapeKey(one.grid)};
  std::vector<Grid> taken{one.grid};
  std::vector<Made> made;
  for (int slot = kFirstGenerated; slot <= count; ++slot) {
    const std::optional<Made> pick = PickForSlot(seed, slot, shapes, taken);
    if (!pick) return Fail("no level found for slot " + std::to_string(slot));
    shapes.insert(ShapeKey(pick->grid));
    taken.push_back(pick->grid);
    made.push_back(*pick);
    std::cerr << "slot " << slot << ": " << pick->boxes << " boxes, difficulty " << pick->difficulty
              << " (wanted " << WantedDifficulty(slot) << ")\n";
  }
  OrderMade(made);
  return WriteSet(seed, one, made, mib, levelsPath, solutionsPath);
}

// Both files of a set; empty once the reason it could not be read has been
// said.
std::optional<SetFiles> ReadSet(const std::string& levelsPath, const std::string& solutionsPath) {
  std::string error;
  std::optional<SetFiles> set = ReadSetFiles(levelsPath, solutionsPath, &error);
  if (!set) Fail(error);
  return set;
}

// Solves every level of the file again and prints its figures; with a
// solutions path, writes the new solutions there too.
int FiguresOf(const std::string& levelsPath, const std::string& solutionsPath) {
  std::string error;
  const auto levels = ReadLevelsFile(levelsPath, &error);
  if (!levels) return Fail(error);
  std::vector<Figures> figures;
  PrintFiguresHeader();
  for (const auto& level : *levels) {
    Figures f;
    if (!SolveForRecord(level.grid, kRecordSearchMiB, &f, &error))
      return Fail(level.name + ": " + error);
    figures.push_back(f);
    PrintFiguresRow(figures.size(), f);
  }
  if (!solutionsPath.empty() && !WriteTextFile(solutionsPath, SolutionsText(figures), &error)) {
    return Fail(error);
  }
  return 0;
}

// One level's row of the report.
void PrintReportRow(int n, const LevelMeasures& m) {
  std::string players;
  for (std::size_t i = 0; i < m.players.size(); ++i) {
    if (m.players[i]) players += RulePlayers()[i].letter;
  }
  const std::string orders =
      m.orders.exact ? std::to_string(m.orders.solving) + "/" + std::to_string(m.orders.orders)
                     : "?";
  const std::string idle = m.cover ? std::to_string(m.cover->idleHomeBoxes) : "-";
  const std::string unused =
      m.cover ? std::to_string(std::lround(100 * m.cover->UnusedShare())) + "%" : "-";
  std::printf("%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", n, m.boxes, m.pushes, m.bound,
              m.greedy ? "solves" : "fails",
              m.proof == Proof::None ? "-" : std::string(ProofName(m.proof)).c_str(),
              std::string(OrderClassName(m.orders.cls)).c_str(), orders.c_str(),
              players.empty() ? "-" : players.c_str(), idle.c_str(), unused.c_str());
  std::fflush(stdout);
}

// The set's measures, printed level by level, and the set's rules judged on
// them (set_judge.h); fails (status 1) when a Hard rule is missed.
int Report(const std::string& levelsPath, const std::string& solutionsPath) {
  const std::optional<SetFiles> set = ReadSet(levelsPath, solutionsPath);
  if (!set) return kFailed;
  const auto& levels = set->levels;
  const auto* solutions = &set->solutions;
  std::string error;
  std::vector<LevelMeasures> rows;
  std::printf(
      "level\tboxes\tpushes\tbound\tgreedy\tproof\tclass\torders\tplayers\tidle_home\t"
      "unused\n");
  for (const auto& level : levels) {
    const int n = static_cast<int>(rows.size()) + 1;
    const StoredSolution* stored = solutions->count(n) ? &solutions->at(n) : nullptr;
    LevelMeasures m = MeasureLevel(level.grid, stored, &error);
    if (m.boxes == 0) return Fail(level.name + ": " + error);
    if (m.pushes == 0) return Fail(level.name + ": fewest pushes not found");
    if (stored && !m.cover) return Fail(level.name + ": the stored solution: " + error);
    PrintReportRow(n, m);
    rows.push_back(std::move(m));
  }
  const std::vector<Verdict> verdicts = JudgeSet(rows);
  for (const Verdict& v : verdicts) {
    const char* mark = v.ok ? "ok" : v.rule.enforce == Enforce::Hard ? "MISSED" : "warn";
    std::printf("%s\t%s\n", mark, v.text.c_str());
  }
  return Passes(verdicts) ? 0 : 1;
}

// The levels of a set whose floor the rules call like the grid's, and the
// closest of all.
void PrintAlike(const Grid& grid, const std::vector<cratory::NamedGrid>& set) {
  double closest = 0;
  std::size_t closestAt = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const double overlap = FloorOverlap(grid, set[i].grid);
    if (overlap >= closest) closest = overlap, closestAt = i;
    if (overlap >= SimilarityLimit())
      std::printf("similar\t%s\t%.0f%%\n", set[i].name.c_str(), 100 * overlap);
  }
  if (!set.empty()) {
    std::printf("closest\t%s\t%.0f%%\n", set[closestAt].name.c_str(), 100 * closest);
  }
}

// One level written as text, measured as the report measures a level of the
// set: solved (fewest moves where the search can prove them), then its class,
// the rule players that solve it, what its solution leaves untouched and,
// given the set, the set's levels whose floor is like its own.
int MeasureOne(const std::string& levelPath, const std::string& levelsPath) {
  std::string error;
  const std::optional<std::string> text = ReadInputFile(levelPath, &error);
  if (!text) return Fail(levelPath + ": " + error);
  const std::optional<Grid> grid = ParseLevelText(*text, &error);
  if (!grid) return Fail(levelPath + ": " + error);
  std::vector<cratory::NamedGrid> set;
  if (!levelsPath.empty()) {
    auto levels = ReadLevelsFile(levelsPath, &error);
    if (!levels) return Fail(error);
    set = std::move(*levels);
  }
  Puzzle puzzle;
  if (!puzzle.Load(*grid, &error)) return Fail(levelPath + ": " + error);
  SearchLimits limits;
  limits.maxBytes = std::size_t{1024} << 20;
  const StagedResult staged = SolveStaged(puzzle, limits, limits, SearchAids::All());
  if (staged.chosen.status != SolveStatus::Solved) return Fail(levelPath + ": no solution found");
  StoredSolution solution{staged.chosen.solution, staged.provenFor == Goal::Moves    ? Proof::Moves
                                                  : staged.provenFor == Goal::Pushes ? Proof::Pushes
                                                                                     : Proof::None};
  const LevelMeasures m = MeasureLevel(*grid, &solution, &error);
  if (m.pushes == 0 || !m.cover) return Fail(levelPath + ": " + error);
  for (const cratory::LevelProblem& p : cratory::CheckLevel(*grid)) {
    std::printf("rule %d\t%s\n", p.rule, p.what.c_str());
  }
  std::string players;
  for (std::size_t i = 0; i < m.players.size(); ++i) {
    if (m.players[i]) players += std::string(" ") + std::string(RulePlayers()[i].name);
  }
  std::printf("solution\t%s\t%s\n", solution.keys.c_str(),
              solution.proof == Proof::None ? "-" : std::string(ProofName(solution.proof)).c_str());
  std::printf("boxes\t%d (%d start home)\n", m.boxes, m.startHome);
  std::printf("pushes\t%d fewest, matching bound %d\n", m.pushes, m.bound);
  std::printf("class\t%s\t%s orders of %s solve it\n",
              std::string(OrderClassName(m.orders.cls)).c_str(),
              m.orders.exact ? std::to_string(m.orders.solving).c_str() : "?",
              std::to_string(m.orders.orders).c_str());
  std::printf("greedy\t%s\n", m.greedy ? "solves" : "fails");
  std::printf("players\t%s\n", players.empty() ? "none solves it" : players.c_str() + 1);
  std::printf("idle_home\t%d\n", m.cover->idleHomeBoxes);
  std::printf("unused\t%ld%% (%d of %d floor cells)\n", std::lround(100 * m.cover->UnusedShare()),
              m.cover->untouched, m.cover->floor);
  PrintAlike(*grid, set);
  return 0;
}

// A level for one slot of a finished set whose stored solution could not be
// proven fewest in moves, or whose pushes per box are to be raised or
// lowered. The new level has as many boxes as the old one unless told
// otherwise and may stand in its slot by the set's rules in force; among the
// rooms that reach the wanted pushes per box, the most tangled ones are tried
// first (SearchSlot), and the first whose fewest moves are proven within the
// memory given is taken.
int RegenerateSlot(const SlotRequest& request, const std::string& levelsPath,
                   const std::string& solutionsPath) {
  const std::optional<SetFiles> set = ReadSet(levelsPath, solutionsPath);
  if (!set) return kFailed;
  const auto& [levelsText, solutionsText, levels, stored] = *set;
  std::string error;
  const int slot = request.slot;
  const std::optional<SlotSearch> search = SearchSlot(request, levels, stored, &error);
  if (!search) return Fail(error + " of " + levelsPath);
  std::cerr << "slot " << slot << ": " << search->boxes << " boxes, aiming at " << search->aim
            << " pushes per box\n";
  int unproven = 0;
  for (const GeneratedLevel& room : search->rooms) {
    Figures f;
    if (!SolveForRecord(room.grid, request.mib, &f, &error)) continue;
    std::cerr << "  " << f.pushes << " pushes, " << f.moves << " moves, proof "
              << (f.proof == Proof::None ? "-" : ProofName(f.proof)) << ", " << f.seconds << " s\n";
    if (f.proof != Proof::Moves) {
      ++unproven;
      continue;
    }
    const auto newLevels = ReplaceLevelBlock(levelsText, slot, room.grid);
    const auto newSolutions =
        ReplaceSolutionLine(solutionsText, slot, SolutionEntry(f.solution, f.proof));
    if (!newLevels) return Fail(levelsPath + ": no block for level " + std::to_string(slot));
    if (!newSolutions) return Fail(solutionsPath + ": no line for level " + std::to_string(slot));
    if (const int failed = WriteBoth(levelsPath, *newLevels, solutionsPath, *newSolutions)) {
      return failed;
    }
    PrintFiguresHeader();
    PrintFiguresRow(static_cast<std::size_t>(slot), f);
    return 0;
  }
  std::cerr << search->rejected << unproven << " without a proof\n";
  const bool most = request.mostPushesPerBox.has_value();
  const char* better = most ? " with fewer pushes per box than the one there"
                            : " with more pushes than the one there";
  return Fail("no level found for slot " + std::to_string(slot) +
              (search->oldProven && !request.leastPushesPerBox ? better : "") +
              " whose fewest moves could be proven");
}

// A swap changes no level, only where a player meets it, so only the rules
// that look at the order can break: the first Hard rule the set meets as it
// is and would miss with levels a and b exchanged, as the report says it;
// empty when none.
std::string SwapBreaks(const std::vector<cratory::NamedGrid>& levels,
                       const std::map<int, StoredSolution>& stored, int a, int b) {
  std::vector<LevelMeasures> measures;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto solution = stored.find(static_cast<int>(i) + 1);
    std::string error;
    measures.push_back(MeasureLevel(
        levels[i].grid, solution == stored.end() ? nullptr : &solution->second, &error));
  }
  const std::vector<Verdict> before = JudgeSet(measures);
  std::swap(measures[a - 1], measures[b - 1]);
  const std::vector<Verdict> after = JudgeSet(measures);
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (before[k].ok && !after[k].ok && after[k].rule.enforce == Enforce::Hard)
      return after[k].text;
  }
  return "";
}

// Exchanges two levels: their blocks in the levels file and the solutions
// on their lines, each line keeping its number.
int SwapLevels(const std::string& first, const std::string& second, const std::string& levelsPath,
               const std::string& solutionsPath) {
  const std::optional<SetFiles> set = ReadSet(levelsPath, solutionsPath);
  if (!set) return kFailed;
  const auto& [levelsText, solutionsText, levels, stored] = *set;
  const int count = static_cast<int>(levels.size());
  int n[2] = {0, 0};
  const std::string* given[2] = {&first, &second};
  for (int k = 0; k < 2; ++k) {
    const std::string& text = *given[k];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n[k]);
    if (ec != std::errc() || end != text.data() + text.size()) {
      return Fail("not a level number: '" + text + "'");
    }
    if (n[k] < kFirstGenerated || n[k] > count) {
      std::string why = "level " + text;
      why += " is not a generated level of " + levelsPath;
      return Fail(why);
    }
  }
  if (n[0] == n[1]) return Fail("a level cannot be swapped with itself");
  std::optional<std::string> entry[2];
  for (int k = 0; k < 2; ++k) {
    entry[k] = SolutionEntryOf(solutionsText, n[k]);
    if (!entry[k]) return Fail(solutionsPath + ": no line for level " + std::to_string(n[k]));
  }
  std::optional<std::string> newLevels = ReplaceLevelBlock(levelsText, n[0], levels[n[1] - 1].grid);
  if (newLevels) newLevels = ReplaceLevelBlock(*newLevels, n[1], levels[n[0] - 1].grid);
  if (!newLevels) return Fail(levelsPath + ": a level block is cut short");
  std::optional<std::string> newSolutions = ReplaceSolutionLine(solutionsText, n[0], *entry[1]);
  if (newSolutions) newSolutions = ReplaceSolutionLine(*newSolutions, n[1], *entry[0]);
  if (const std::string broken = SwapBreaks(levels, stored, n[0], n[1]); !broken.empty()) {
    return Fail("levels " + first + " and " + second + " swapped would break: " + broken);
  }
  if (const int failed = WriteBoth(levelsPath, *newLevels, solutionsPath, *newSolutions)) {
    return failed;
  }
  std::printf("levels %d and %d swapped\n", n[0], n[1]);
  return 0;
}

// A number given to an option: not negative, and whole where the option
// counts something (at least 1, or at least 0 for --max-home).
std::optional<double> OptionNumber(const CommandLine& line, std::string_view name,
                                   std::string* error) {
  const std::optional<std::string> value = line.Value(name);
  if (!value) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(value->c_str(), &end);
  const bool fraction = name.find("pushes-per-box") != std::string_view::npos;
  const double least = name == "max-home" ? 0 : fraction ? 0 : 1;
  if (value->empty() || *end != '\0' || !(number >= least) ||
      (!fraction && number != std::floor(number)) || number > 1e15) {
    *error = "bad value for --" + std::string(name) + ": '" + *value + "'";
  }
  return number;
}

std::optional<SlotRequest> ReadSlotRequest(const CommandLine& line, std::string* error) {
  SlotRequest request;
  const std::string& slot = line.Operands()[1];
  const auto [end, ec] = std::from_chars(slot.data(), slot.data() + slot.size(), request.slot);
  if (ec != std::errc() || end != slot.data() + slot.size()) {
    *error = "not a level number: '" + slot + "'";
    return std::nullopt;
  }
  request.pushesPerBox = OptionNumber(line, "pushes-per-box", error);
  request.mostPushesPerBox = OptionNumber(line, "most-pushes-per-box", error);
  request.leastPushesPerBox = OptionNumber(line, "least-pushes-per-box", error);
  if (const auto n = OptionNumber(line, "max-home", error)) request.maxHome = static_cast<int>(*n);
  if (const auto n = OptionNumber(line, "boxes", error)) request.boxes = static_cast<int>(*n);
  if (const auto n = OptionNumber(line, "seed", error))
    request.seed = static_cast<std::uint64_t>(*n);
  if (const auto n = OptionNumber(line, "rounds", error)) request.rounds = static_cast<int>(*n);
  if (const auto n = OptionNumber(line, "proofs", error)) request.proofs = static_cast<int>(*n);
  if (const auto n = OptionNumber(line, "record-mib", error)) {
    request.mib = static_cast<std::size_t>(*n);
  }
  if (!error->empty()) return std::nullopt;
  return request;
}

// The set made afresh from a seed: --seed N [--count K] [--record-mib M].
int RunGenerate(const CommandLine& line) {
  const std::vector<std::string>& words = line.Operands();
  if (words.size() != 2) return line.Usage();
  if (const auto refused =
          line.OnlyOptions("a set made from a seed", {"seed", "count", "record-mib"})) {
    return *refused;
  }
  const std::string seedText = *line.Value("seed");
  char* end = nullptr;
  const unsigned long long seed = std::strtoull(seedText.c_str(), &end, 10);
  if (seedText.empty() || *end != '\0') return Fail("not a seed: '" + seedText + "'");
  std::string error;
  const int count =
      static_cast<int>(OptionNumber(line, "count", &error).value_or(cratory::kLevelCount));
  const auto mib =
      static_cast<std::size_t>(OptionNumber(line, "record-mib", &error).value_or(kRecordSearchMiB));
  if (!error.empty()) return Fail(error);
  if (count < kFirstGenerated || count > cratory::kLevelCount) return Fail("bad --count");
  return Generate(seed, count, mib, words[0], words[1]);
}

// The slot command, its options read.
int RunSlot(const CommandLine& line) {
  std::string error;
  const auto request = ReadSlotRequest(line, &error);
  if (!request) return Fail(error);
  return RegenerateSlot(*request, line.Operands()[2], line.Operands()[3]);
}

// A command word: how many words it takes, itself included, the options
// that apply to it, and what runs it.
struct Command {
  std::string_view word;
  std::size_t fewest, most;
  std::vector<std::string_view> options;
  int (*run)(const CommandLine&);
};

// The operand at i, or empty past the last one given.
std::string Word(const CommandLine& line, std::size_t i) {
  return i < line.Operands().size() ? line.Operands()[i] : "";
}

const Command kCommands[] = {
    {"report", 3, 3, {}, [](const CommandLine& l) { return Report(Word(l, 1), Word(l, 2)); }},
    {"measure", 2, 3, {}, [](const CommandLine& l) { return MeasureOne(Word(l, 1), Word(l, 2)); }},
    {"figures", 2, 3, {}, [](const CommandLine& l) { return FiguresOf(Word(l, 1), Word(l, 2)); }},
    {"swap",
     5,
     5,
     {},
     [](const CommandLine& l) {
       return SwapLevels(Word(l, 1), Word(l, 2), Word(l, 3), Word(l, 4));
     }},
    {"slot",
     4,
     4,
     {"seed", "rounds", "proofs", "record-mib", "pushes-per-box", "most-pushes-per-box",
      "least-pushes-per-box", "boxes", "max-home"},
     RunSlot},
};

// One command, its operands and options read.
int Run(const CommandLine& line) {
  const std::string command = Word(line, 0);
  const std::size_t words = line.Operands().size();
  for (const Command& c : kCommands) {
    if (c.word != command) continue;
    if (words < c.fewest || words > c.most) return line.Usage();
    if (const auto refused = line.OnlyOptions(command, c.options)) return *refused;
    return c.run(line);
  }
  if (line.Given("seed")) return RunGenerate(line);
  return line.Usage();
}

constexpr const char* kUsage =
    "usage:\n"
    "  cratory-generate --seed N [--count K] [--record-mib M] LEVELS.txt SOLUTIONS.txt\n"
    "  cratory-generate figures LEVELS.txt [SOLUTIONS.txt]\n"
    "  cratory-generate report LEVELS.txt SOLUTIONS.txt\n"
    "  cratory-generate measure LEVEL.txt [LEVELS.txt]\n"
    "  cratory-generate slot N [--seed S] [--rounds R] [--proofs K] [--record-mib M]\n"
    "                   [--pushes-per-box P] [--most-pushes-per-box Q]\n"
    "                   [--least-pushes-per-box L] [--boxes B] [--max-home H]\n"
    "                   LEVELS.txt SOLUTIONS.txt\n"
    "  cratory-generate swap A B LEVELS.txt SOLUTIONS.txt\n"
    "Options may come before or after the operands.\n"
    "  --help     this text\n"
    "  --version  the version of the game these levels belong to\n";

}  // namespace

int main(int argc, char** argv) {
  CommandLine line("cratory-generate", kUsage,
                   {{"seed", true},
                    {"count", true},
                    {"record-mib", true},
                    {"rounds", true},
                    {"proofs", true},
                    {"pushes-per-box", true},
                    {"most-pushes-per-box", true},
                    {"least-pushes-per-box", true},
                    {"boxes", true},
                    {"max-home", true}});
  if (const auto done = line.Parse(argc, argv)) return *done;
  return Run(line);
}
