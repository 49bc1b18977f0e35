/*
 * Checks the built-in level store and the text notation for levels. A record is kRecordSize bytes:
 * one 4-byte little-endian code per cell, in rows of 16 cells. Level 1 is checked at known byte
 * offsets. Lookups ignore case and return an empty result when nothing matches. The notation tests
 * show that grid to text to grid is lossless and that encoding a grid gives back the stored bytes.
 * They also check that bad text is rejected with messages naming the line, and that codes using
 * every byte survive encoding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "engine/level_notation.h"
#include "engine/level_store.h"

namespace cratory {
namespace {

TEST(LevelStore, Level1IsStoredByteForByte) {
  const auto record = BuiltinLevels().Find("BBK", "BOX1");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->size(), kRecordSize);
  // Byte 480 starts cell 120 (480 / 4), which is row 8, column 9 counting from 1, and its code
  // 0x39 is stored low byte first.
  const std::uint8_t keeper[] = {0x39, 0, 0, 0};
  EXPECT_TRUE(std::equal(keeper, keeper + 4, record->begin() + 480));
  // Row 7 is 0 0 0 0 1 1 1 3 2 3 4 1 0 0 0 0, from offset (7-1)*16*4.
  const int row7[] = {0, 0, 0, 0, 1, 1, 1, 3, 2, 3, 4, 1, 0, 0, 0, 0};
  for (int col = 0; col < 16; ++col) {
    // Rows count from 1, so row 7 starts at cell 6 * 16; for example, column 3 sits at byte (96 +
    // 3) * 4 = 396.
    const std::size_t at = (6 * 16 + col) * 4;
    EXPECT_EQ((*record)[at], row7[col]) << col;
    EXPECT_EQ((*record)[at + 1] | (*record)[at + 2] | (*record)[at + 3], 0);
  }
}

// Every case mix of type and name finds the record, while BOX0, BOX101, an unknown type and a name
// with no number each find nothing.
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
    // Keeps only the low byte of each 4-byte code, enough for the built-in levels.
    grid[i] = (*record)[i * 4];
  }
  std::string error;
  const auto back = ParseGrid(FormatGrid(grid), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, grid);
  const auto bytes = EncodeRecord(grid);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), record->begin(), record->end()));

  EXPECT_FALSE(ParseGrid("###", &error));
  // 224 cells in rows of 16 make 14 rows, one line each, and "###" gives only one line.
  EXPECT_NE(error.find("expected 14 lines"), std::string::npos);
  std::string bad = FormatGrid(grid);
  // Index 3 of the first line is reported as column 4, since columns count from 1.
  bad[3] = 'x';
  EXPECT_FALSE(ParseGrid(bad, &error));
  EXPECT_NE(error.find("line 1 column 4"), std::string::npos);
  EXPECT_FALSE(ParseLevelFile("BOX1\n________________\n", &error));
  EXPECT_NE(error.find("cut short"), std::string::npos);
  // A whole level, then one cut short: the second is the one named.
  std::string two = "BOX1\n" + FormatGrid(grid);
  if (two.back() != '\n') two += '\n';
  EXPECT_FALSE(ParseLevelFile(two + "BOX2\n________________\n", &error));
  EXPECT_NE(error.find("level BOX2 (line 16) is cut short"), std::string::npos) << error;

  // Every byte of a code counts, not only the low one the built-in codes use.
  Grid wide{};
  // Each value sets a different byte, and two are negative, so no byte of a code is dropped.
  const CellCode codes[] = {0x00000100, 0x00010000, 0x01000000, 0x12345678, -2, INT32_MIN};
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = codes[i % std::size(codes)];
  const auto wideBytes = EncodeRecord(wide);
  EXPECT_EQ(wideBytes[1], 0x01);  // little-endian: 0x00000100 is 00 01 00 00
  // Byte 6 is the third byte of cell 1 (4 + 2).
  EXPECT_EQ(wideBytes[6], 0x01);  // and 0x00010000 is 00 00 01 00
  EXPECT_EQ(DecodeRecord(RecordBytes(wideBytes.data(), wideBytes.size())), wide);
}

}  // namespace
}  // namespace cratory
