// The solver's effort on the built-in levels and on rooms given as files:
// for each, the fewest-pushes search and the fewest-moves proof, with the
// positions expanded, the most memory the search's tables held and the
// processor time. The moves proof is told the stored solution's length plus
// one, so it must come back with exactly the stored length; a level where it
// does not, or whose fewest pushes differ from the plain search's, is
// reported and makes the run fail.
//
//   solver_bench [--plain | --aids LETTERS] [--levels FIRST-LAST] [--max-memory MIB]
//                [FILE...]
//
// --plain runs the search the level generator uses, without the search aids,
// to compare against; --aids names the aids to use, of w (the walk in the
// moves bound), c (corrals) and f (boxes frozen on targets as walls).

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/level_store.h"
#include "engine/texts.h"
#include "environment/whole_file.h"
#include "tools/levelgen/solver.h"
#include "tools/levelgen/text_level.h"
#include "tools/levelgen/verify.h"

namespace {

using namespace cratory::levelgen;

struct Measured {
  SolveResult result;
  double seconds = 0;
};

Measured Run(const Puzzle& puzzle, const SolveOptions& options) {
  const std::clock_t start = std::clock();
  Measured m;
  m.result = Solve(puzzle, options);
  m.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  return m;
}

const char* StatusName(SolveStatus s) {
  switch (s) {
    case SolveStatus::Solved:
      return "solved";
    case SolveStatus::Unsolvable:
      return "none";
    case SolveStatus::OutOfBudget:
      return "budget";
    case SolveStatus::OutOfMemory:
      return "memory";
    case SolveStatus::OutOfTime:
      return "time";
  }
  return "?";
}

void Print(const Measured& m) {
  std::printf("\t%s\t%d\t%d\t%zu\t%.1f\t%.2f", StatusName(m.result.status), m.result.pushes,
              m.result.moves, m.result.expanded, static_cast<double>(m.result.bytes) / (1 << 20),
              m.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  SearchAids aids = SearchAids::All();
  int first = 1;
  int last = cratory::kLevelCount;
  std::size_t mib = 4096;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--plain") {
      aids = SearchAids{};
    } else if (arg == "--aids" && i + 1 < argc) {
      const std::string_view letters = argv[++i];
      aids.walkBound = letters.find('w') != std::string_view::npos;
      aids.corrals = letters.find('c') != std::string_view::npos;
      aids.frozenWalls = letters.find('f') != std::string_view::npos;
    } else if (arg == "--levels" && i + 1 < argc) {
      const std::string_view range = argv[++i];
      const std::size_t dash = range.find('-');
      std::from_chars(range.data(), range.data() + range.size(), first);
      last = first;
      if (dash != std::string_view::npos) {
        std::from_chars(range.data() + dash + 1, range.data() + range.size(), last);
      }
    } else if (arg == "--max-memory" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      std::from_chars(value.data(), value.data() + value.size(), mib);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr,
                   "usage: solver_bench [--plain | --aids LETTERS] [--levels FIRST-LAST] "
                   "[--max-memory MIB] [FILE...]\n");
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }
  std::map<int, StoredSolution> stored;
  if (files.empty()) {
    const auto text = cratory::ReadWholeFile(CRATORY_SOLUTIONS);
    std::string error;
    const auto parsed = text ? ParseSolutions(*text, &error) : std::nullopt;
    if (!parsed) {
      std::fprintf(stderr, "solver_bench: %s: cannot read %s\n", CRATORY_SOLUTIONS, error.c_str());
      return 2;
    }
    stored = *parsed;
  }
  SolveOptions options;
  options.aids = aids;
  options.limits.maxBytes = mib << 20;
  std::printf(
      "level\tboxes\tP.status\tP.pushes\tP.moves\tP.expanded\tP.MiB\tP.cpu_s"
      "\tM.status\tM.pushes\tM.moves\tM.expanded\tM.MiB\tM.cpu_s\n");
  int wrong = 0;
  auto measure = [&](const std::string& name, const cratory::Grid& grid, int knownMoves) {
    Puzzle puzzle;
    std::string error;
    if (!puzzle.Load(grid, &error)) {
      std::fprintf(stderr, "solver_bench: %s: %s\n", name.c_str(), error.c_str());
      ++wrong;
      return;
    }
    std::printf("%s\t%zu", name.c_str(), puzzle.Boxes().size());
    options.goal = Goal::Pushes;
    options.knownLength = std::numeric_limits<std::uint32_t>::max();
    const Measured pushes = Run(puzzle, options);
    Print(pushes);
    // The fewest pushes have no stored count to meet: the plain search, quick
    // at this, is the reference.
    SolveOptions plain = options;
    plain.aids = SearchAids{};
    const SolveResult reference =
        pushes.result.status == SolveStatus::Solved ? Solve(puzzle, plain) : pushes.result;
    if (reference.status != pushes.result.status || reference.pushes != pushes.result.pushes) {
      std::fprintf(stderr, "solver_bench: %s: fewest pushes %d, the plain search's %d\n",
                   name.c_str(), pushes.result.pushes, reference.pushes);
      ++wrong;
    }
    options.goal = Goal::Moves;
    if (knownMoves > 0) options.knownLength = static_cast<std::uint32_t>(knownMoves + 1);
    const Measured moves = Run(puzzle, options);
    Print(moves);
    std::printf("\n");
    std::fflush(stdout);
    if (knownMoves > 0 &&
        (moves.result.status != SolveStatus::Solved || moves.result.moves != knownMoves ||
         !ReplayThroughEngine(grid, moves.result.solution).empty())) {
      std::fprintf(stderr, "solver_bench: level %s: fewest moves not %d\n", name.c_str(),
                   knownMoves);
      ++wrong;
    }
  };
  if (files.empty()) {
    for (int n = first; n <= last; ++n) {
      const auto record = cratory::BuiltinLevels().Find(cratory::kLevelType, cratory::BoxName(n));
      const auto grid = record ? cratory::DecodeRecord(*record) : std::nullopt;
      const auto it = stored.find(n);
      if (!grid || it == stored.end()) {
        std::fprintf(stderr, "solver_bench: level %d: no level or no solution\n", n);
        ++wrong;
        continue;
      }
      int moves = 0;
      int pushes = 0;
      CountSolution(it->second.keys, &moves, &pushes);
      measure(std::to_string(n), *grid, it->second.proof == Proof::Moves ? moves : 0);
    }
  }
  for (const std::string& path : files) {
    const auto text = cratory::ReadWholeFile(path);
    std::string error;
    const auto grid = text ? ParseLevelText(*text, &error) : std::nullopt;
    if (!grid) {
      std::fprintf(stderr, "solver_bench: %s: cannot read %s\n", path.c_str(), error.c_str());
      ++wrong;
      continue;
    }
    measure(path.substr(path.find_last_of('/') + 1), *grid, 0);
  }
  return wrong == 0 ? 0 : 1;
}
