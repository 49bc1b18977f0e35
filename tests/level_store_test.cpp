/*
 * Checks the built-in level store and the text notation for levels. A level is looked up by type
 * and name and comes back as a record of kRecordSize bytes, four bytes per cell, with the cell's
 * value in the first byte. The tests check that lookup ignores case, that the grid text
 * round-trips, that EncodeRecord gives back the stored bytes, and that errors name where parsing
 * failed.
 */
#include <gtest/gtest.h>

#include "engine/level_notation.h"
#include "engine/level_store.h"

namespace cratory {
namespace {

TEST(LevelStore, Level1IsStoredByteForByte) {
  const auto record = BuiltinLevels().Find("BBK", "BOX1");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->size(), kRecordSize);
  // Offset 480 is cell 120: with 16 cells a row, that is row 8, column 9, counting from 1.
  const std::uint8_t keeper[] = {0x39, 0, 0, 0};
  EXPECT_TRUE(std::equal(keeper, keeper + 4, record->begin() + 480));
  // Row 7 is 0 0 0 0 1 1 1 3 2 3 4 1 0 0 0 0, from offset (7-1)*16*4.
  const int row7[] = {0, 0, 0, 0, 1, 1, 1, 3, 2, 3, 4, 1, 0, 0, 0, 0};
  for (int col = 0; col < 16; ++col) {
    // Row 7 is index 6, so column 0 starts at byte 384.
    const std::size_t at = (6 * 16 + col) * 4;
    EXPECT_EQ((*record)[at], row7[col]) << col;
    EXPECT_EQ((*record)[at + 1] | (*record)[at + 2] | (*record)[at + 3], 0);
  }
}

TEST(LevelStore, LookupIgnoresCaseAndMissesCleanly) {
  for (const char* type : {"BBK", "bbk", "Bbk"}) {
    for (const char* name : {"BOX1", "box1", "Box1"}) {
      EXPECT_TRUE(BuiltinLevels().Find(type, name)) << type << " " << name;
    }
  }
  EXPECT_FALSE(BuiltinLevels().Find("BBK", "BOX0"));
  EXPECT_FALSE(BuiltinLevels().Find("BBK", "BOX101"));
  EXPECT_FALSE(BuiltinLevels().Find("XYZ", "BOX1"));
  EXPECT_FALSE(BuiltinLevels().Find("BBK", "BOX"));
}

TEST(LevelNotation, RoundTripAndErrors) {
  const auto record = BuiltinLevels().Find("bbk", "box1");
  Grid grid{};
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Only each cell's first byte is kept; the round trip below shows the other three are rebuilt
    // as the stored record has them.
    grid[i] = (*record)[i * 4];
  }
  std::string error;
  const auto back = ParseGrid(FormatGrid(grid), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, grid);
  const auto bytes = EncodeRecord(grid);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), record->begin(), record->end()));

  EXPECT_FALSE(ParseGrid("###", &error));
  EXPECT_NE(error.find("expected 14 lines"), std::string::npos);
  std::string bad = FormatGrid(grid);
  // Index 3 is the fourth character of the first line, which the error must report as column 4.
  bad[3] = 'x';
  EXPECT_FALSE(ParseGrid(bad, &error));
  EXPECT_NE(error.find("line 1 column 4"), std::string::npos);
  EXPECT_FALSE(ParseLevelFile("BOX1\n________________\n", &error));
  EXPECT_NE(error.find("cut short"), std::string::npos);
}

}  // namespace
}  // namespace cratory
