#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "environment/app_dir.h"
#include "environment/error_text.h"
#include "environment/version.h"

namespace cratory {
namespace {

TEST(StampVersion, ReplacesEveryMarkerInEitherCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(Ver $V$)", "(Ver 3.0.7)"},
      {"Cratory V$V$", "Cratory V3.0.7"},
      {"no marker", "no marker"},
      {"$v$ and $V$", "3.0.7 and 3.0.7"},
      {"$V$$V$", "3.0.73.0.7"},
      {"$V", "$V"},
      {"$$V$$", "$3.0.7$"},
      {"版本$V$", "版本3.0.7"},
      {"", ""},
  };
  // Any version text: the build's own is whatever project(VERSION) says.
  for (const auto& [in, out] : cases) EXPECT_EQ(StampVersion(in, "3.0.7"), out) << in;
  // Inserted text is not searched again.
  EXPECT_EQ(StampVersion("$V$", "$V$"), "$V$");
}

TEST(AppDir, StripsOnlyTheTrailingSeparator) {
  EXPECT_EQ(AppDirFrom("/"), "");
  EXPECT_EQ(AppDirFrom("/home/player/games"), "/home/player/games");
  EXPECT_EQ(AppDirFrom("/home/player/games/"), "/home/player/games");
  // A folder name may end in a blank on this system; it stays whole.
  EXPECT_EQ(AppDirFrom("/tmp/odd name "), "/tmp/odd name ");
  EXPECT_EQ(AppPath("", "Cratory.ini"), "/Cratory.ini");
  EXPECT_EQ(AppPath("/games", "sound/move.wav"), "/games/sound/move.wav");
}

TEST(ErrorReport, FullStopAndTitleRules) {
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"Unable to write to /g/Cratory.ini", "Unable to write to /g/Cratory.ini."},
      {"Resource box7 not found", "Resource box7 not found."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},     // '!' is below '.'
      {"Space ", "Space "},   // so is a blank
      {"Dash-", "Dash-"},     // and '-'
      {"Slash/", "Slash/."},  // '/' is above
      {"出错", "出错."},
      {"", ""},
  };
  for (const auto& [in, out] : texts) EXPECT_EQ(ErrorReportText(in), out) << in;

  EXPECT_EQ(ApplicationTitle("/usr/games/Cratory"), "Cratory");
  EXPECT_EQ(ApplicationTitle("C:\\Games\\CRATORY.EXE"), "Cratory");
  EXPECT_EQ(ApplicationTitle("/opt/my.game/cratory.bin"), "cratory");
  EXPECT_EQ(ApplicationTitle("Box.Game.exe"), "Box");
}

}  // namespace
}  // namespace cratory
