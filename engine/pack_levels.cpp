// Turns the readable level file into the records compiled into the game.
// Usage: cratory-pack-levels LEVELS.txt OUT.h OUT.cpp (failures: exit status 2)

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "base/command_line.h"
#include "base/whole_file.h"
#include "engine/level_notation.h"

namespace {

bool WriteIfChanged(const std::string& path, const std::string& content) {
  if (cratory::ReadWholeFile(path) == content) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  cratory::CommandLine line("cratory-pack-levels",
                            "usage: cratory-pack-levels LEVELS.txt OUT.h OUT.cpp\n", {});
  if (const auto done = line.Parse(argc, argv)) return *done;
  if (line.Operands().size() != 3) return line.Usage();
  const std::string& source = line.Operands()[0];
  const std::optional<std::string> text = cratory::ReadWholeFile(source);
  if (!text) {
    return line.Fail(source + ": cannot read");
  }
  std::string error;
  const auto levels = cratory::ParseLevelFile(*text, &error);
  if (!levels) {
    return line.Fail(source + ": " + error);
  }
  std::set<std::string> names;
  for (const auto& level : *levels) {
    std::string upper;
    for (char c : level.name)
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!names.insert(upper).second) {
      return line.Fail(source + ": level " + level.name + " appears twice");
    }
  }

  const std::string header =
      "// Generated from resources/levels by cratory-pack-levels; do not edit.\n"
      "#pragma once\n#include <cstddef>\n"
      "namespace cratory::generated {\n"
      "struct EmbeddedRecord {\n  const char* type;\n  const char* name;\n"
      "  const unsigned char* bytes;\n  std::size_t size;\n};\n"
      "extern const EmbeddedRecord kLevelRecords[];\n"
      "extern const std::size_t kLevelRecordCount;\n"
      "}  // namespace cratory::generated\n";

  std::ostringstream src;
  src << "// Generated from resources/levels by cratory-pack-levels; do not edit.\n"
      << "#include \"levels_data.h\"\nnamespace cratory::generated {\nnamespace {\n";
  for (std::size_t i = 0; i < levels->size(); ++i) {
    const auto bytes = cratory::EncodeRecord((*levels)[i].grid);
    src << "const unsigned char kBytes" << i << "[] = {";
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      src << (b % 32 == 0 ? "\n" : "") << static_cast<int>(bytes[b]) << ",";
    }
    src << "};\n";
  }
  src << "}  // namespace\nconst EmbeddedRecord kLevelRecords[] = {\n";
  for (std::size_t i = 0; i < levels->size(); ++i) {
    src << "  {\"BBK\", \"" << (*levels)[i].name << "\", kBytes" << i << ", sizeof kBytes" << i
        << "},\n";
  }
  if (levels->empty()) src << "  {\"\", \"\", nullptr, 0},\n";
  src << "};\nconst std::size_t kLevelRecordCount = " << levels->size()
      << ";\n}  // namespace cratory::generated\n";

  if (!WriteIfChanged(line.Operands()[1], header) ||
      !WriteIfChanged(line.Operands()[2], src.str())) {
    return line.Fail("cannot write the generated sources");
  }
  return 0;
}
