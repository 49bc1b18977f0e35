/*
 * Reads and writes a level set's two text files. Each reader loads bytes through ReadInputFile and
 * parses them. On success it can also hand back the raw text, so that later edits splice single
 * blocks or lines into that text instead of rebuilding the file. ReadSetFiles runs the two readers
 * in turn and stops at the first failure. WriteTextFile puts any spliced result in place through a
 * temporary file beside the target. Every failure message is the path, a colon, then the reason.
 */
#include "tools/levelgen/set_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/levelgen/input_file.h"

namespace cratory::levelgen {

namespace {

// The reason, after the path, as every message of the tools gives it.
bool Failed(const std::string& path, const std::string& why, std::string* error) {
  // A null error is allowed. The false return lets callers write `return Failed(...),
  // std::nullopt`, where the comma operator discards it.
  if (error) *error = path + ": " + why;
  return false;
}

}  // namespace

std::optional<std::vector<NamedGrid>> ReadLevelsFile(const std::string& path, std::string* error,
                                                     std::string* text) {
  std::string why;
  std::optional<std::string> bytes = ReadInputFile(path, &why);
  // The reader's reason lands in `why`. Failed puts it after the path in *error, and the comma
  // operator makes the function yield nullopt.
  if (!bytes) return Failed(path, why, error), std::nullopt;
  auto levels = ParseLevelFile(*bytes, &why);
  if (!levels) return Failed(path, why, error), std::nullopt;
  // The text is moved out only after parsing succeeds, so on any failure *text is left as it was.
  if (text) *text = std::move(*bytes);
  return levels;
}

std::optional<std::map<int, StoredSolution>> ReadSolutionsFile(const std::string& path,
                                                               std::string* error,
                                                               std::string* text) {
  std::string why;
  std::optional<std::string> bytes = ReadInputFile(path, &why);
  if (!bytes) return Failed(path, why, error), std::nullopt;
  auto solutions = ParseSolutions(*bytes, &why);
  if (!solutions) return Failed(path, why, error), std::nullopt;
  if (text) *text = std::move(*bytes);
  return solutions;
}

std::optional<SetFiles> ReadSetFiles(const std::string& levelsPath,
                                     const std::string& solutionsPath, std::string* error) {
  SetFiles set;
  // Reads straight into the set's text fields. If the solutions file then fails, the half-filled
  // set is dropped and *error holds only that file's reason.
  auto levels = ReadLevelsFile(levelsPath, error, &set.levelsText);
  if (!levels) return std::nullopt;
  auto solutions = ReadSolutionsFile(solutionsPath, error, &set.solutionsText);
  if (!solutions) return std::nullopt;
  set.levels = std::move(*levels);
  set.solutions = std::move(*solutions);
  return set;
}

// Only the keys, a tab and the proof's name. The level number and its tab come from
// SolutionsFileText or ReplaceSolutionLine.
std::string SolutionEntry(std::string_view keys, Proof proof) {
  std::string entry(keys);
  entry += '\t';
  entry += ProofName(proof);
  return entry;
}

std::string SolutionsFileText(const std::vector<std::string>& entries) {
  std::ostringstream text;
  text << "; level, solution, and what the solution is proven to be fewest in: moves,\n"
          "; or pushes only (its moves may not be the fewest), or best: the best\n"
          "; known, proven fewest in neither\n";
  // Numbers from 1: three entries give lines starting "1\t", "2\t" and "3\t" after the three
  // heading lines.
  for (std::size_t i = 0; i < entries.size(); ++i) text << i + 1 << "\t" << entries[i] << "\n";
  return text.str();
}

std::optional<std::string> ReplaceLevelBlock(const std::string& text, int n, const Grid& grid) {
  // The trailing newline keeps level 1 from matching a "BOX12" line. The leading one makes the
  // name start a line. If the name appears twice, rfind takes the last block.
  const std::string name = "BOX" + std::to_string(n) + "\n";
  std::size_t at = text.rfind("\n" + name);
  if (at == std::string::npos) return std::nullopt;
  // Steps past the newline and the name line, so `at` is the first row.
  at += 1 + name.size();
  std::size_t end = at;
  // Skips exactly kRows line ends. If the text ends before the last row's newline, there is no
  // whole block and nothing is replaced. Whatever follows the rows, notes and later blocks, is
  // kept unchanged.
  for (int row = 0; row < kRows; ++row) {
    end = text.find('\n', end);
    if (end == std::string::npos) return std::nullopt;
    ++end;
  }
  return text.substr(0, at) + FormatGrid(grid) + text.substr(end);
}

std::optional<std::string> SolutionEntryOf(const std::string& text, int n) {
  const std::string key = std::to_string(n) + "\t";
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // rfind(key, 0) == 0 is a prefix test. The tab keeps "1\t" from matching "12\t", and the first
    // matching line wins.
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return std::nullopt;
}

std::optional<std::string> ReplaceSolutionLine(const std::string& text, int n,
                                               const std::string& entry) {
  const std::string key = std::to_string(n) + "\t";
  std::istringstream in(text);
  std::ostringstream out;
  bool replaced = false;
  for (std::string line; std::getline(in, line);) {
    // Every line with the key is rewritten, not only the first. Each line is written back with
    // "\n", so a text without a final newline gains one.
    if (line.rfind(key, 0) == 0) {
      line = key + entry;
      replaced = true;
    }
    out << line << "\n";
  }
  // A level with no line is not appended; the caller gets nullopt instead.
  if (!replaced) return std::nullopt;
  return out.str();
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  // The temporary sits beside the target so the rename replaces it in place. A stale ".new" file
  // is truncated.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the check makes buffered write errors show in the stream's state. The inner
    // scope closes the stream before the rename.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return Failed(path, "cannot write", error);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // strerror is read before remove, which could change errno.
    const std::string why = std::strerror(errno);
    std::remove(temporary.c_str());
    return Failed(path, "cannot write: " + why, error);
  }
  return true;
}

}  // namespace cratory::levelgen
