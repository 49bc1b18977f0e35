#include "base/whole_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace cratory {
namespace {

// The tools read level and solution files whole: a folder in a file's place
// is no file, not an empty one.
TEST(ReadWholeFile, EveryByteOfAFileAndNothingForAFolder) {
  namespace fs = std::filesystem;
  std::string made = (fs::temp_directory_path() / "cratory-whole-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const fs::path dir = made;
  const std::string bytes("BOX1\r\n\0\xff end", 12);
  std::ofstream(dir / "levels.txt", std::ios::binary) << bytes;
  EXPECT_EQ(ReadWholeFile(dir / "levels.txt"), bytes);
  EXPECT_EQ(ReadWholeFile(dir), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir / "missing.txt"), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cratory
