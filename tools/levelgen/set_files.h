#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/level_notation.h"
#include "tools/levelgen/verify.h"

namespace cratory::levelgen {

// The two files a level set is kept in, read and written here only:
//   the levels file   "BOX<n>" lines each followed by 14 rows of 16 cells
//                     (engine/level_notation.h), with ';' notes between;
//   the solutions file one line per level: its number, a tab, the solution
//                     and optionally a tab and what it is proven fewest in
//                     (verify.h, ParseSolutions).
// Every read goes through ReadInputFile, the one bounded reader.

// A set as its two files hold it: both texts, kept so that a change to one
// level rewrites only its own lines, and what they say.
struct SetFiles {
  std::string levelsText;
  std::string solutionsText;
  std::vector<NamedGrid> levels;
  std::map<int, StoredSolution> solutions;
};

// The levels file alone. On failure *error says why, after the path.
std::optional<std::vector<NamedGrid>> ReadLevelsFile(const std::string& path, std::string* error,
                                                     std::string* text = nullptr);
// The solutions file alone.
std::optional<std::map<int, StoredSolution>> ReadSolutionsFile(const std::string& path,
                                                               std::string* error,
                                                               std::string* text = nullptr);
// Both.
std::optional<SetFiles> ReadSetFiles(const std::string& levelsPath,
                                     const std::string& solutionsPath, std::string* error);

// A solutions file's entry for a level, after its number.
std::string SolutionEntry(std::string_view keys, Proof proof);
// A whole solutions file: its heading notes, then entries[i] as level i + 1.
std::string SolutionsFileText(const std::vector<std::string>& entries);

// The text with level n's block (its name line and the 14 rows after it)
// holding `grid`; empty when there is no such block.
std::optional<std::string> ReplaceLevelBlock(const std::string& text, int n, const Grid& grid);
// Level n's entry in a solutions text.
std::optional<std::string> SolutionEntryOf(const std::string& text, int n);
// The solutions text with level n's entry replaced.
std::optional<std::string> ReplaceSolutionLine(const std::string& text, int n,
                                               const std::string& entry);

// Writes one file whole: to a file beside it first, then renamed over it,
// so that a failed write leaves the old file as it was. On failure *error
// says why, after the path.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace cratory::levelgen
