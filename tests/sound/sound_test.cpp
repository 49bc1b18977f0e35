// The real sound output where no sound server can be reached: the game plays
// on in silence, and a missing or unplayable file still beeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "environment/sound/mailbox.h"
#include "environment/sound/server_sound.h"

namespace cratory {
namespace {

namespace fs = std::filesystem;

TEST(SoundOutput, WithoutAServerCuesAreSilentAndBadFilesBeep) {
  // Before the output's thread exists; no other thread reads the environment.
  const fs::path dir = fs::temp_directory_path() / ("sound_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("PULSE_SERVER", ("unix:" + (dir / "no_server").string()).c_str(), 1);

  // 10 ms of silence, 8-bit mono.
  const std::string good = (dir / "move.wav").string();
  {
    std::ofstream f(good, std::ios::binary);
    const unsigned char header[] = {'R', 'I', 'F',  'F',  36 + 80, 0,   0,    0,    'W', 'A', 'V',
                                    'E', 'f', 'm',  't',  ' ',     16,  0,    0,    0,   1,   0,
                                    1,   0,   0x40, 0x1F, 0,       0,   0x40, 0x1F, 0,   0,   1,
                                    0,   8,   0,    'd',  'a',     't', 'a',  80,   0,   0,   0};
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    f << std::string(80, '\x80');
  }
  const std::string bad = (dir / "bad.wav").string();
  std::ofstream(bad) << "not a wave file";
  const std::string missing = (dir / "over.wav").string();

  std::atomic<int> beeps{0};
  {
    auto output = std::make_unique<ServerSound>(dir.string(), [&] { ++beeps; });
    output->PrepareFiles({good, bad, missing});
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 0);  // reading files ahead sounds nothing

    output->PlayFile(good);
    output->PrepareFiles({});  // waits for the cue asked before it
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 0);

    for (const std::string& path : {missing, good, bad, good}) output->PlayFile(path);
    output->PrepareFiles({});
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 2);

    // Cues by name: the folder's move.wav plays, its over.wav is missing.
    output->Prepare();
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    output->Play(Cue::Over);
    output->Play(Cue::Move);
    output->PrepareFiles({});
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 3);
    output->PlayFile(missing);  // still pending when the output closes: no hang, no crash
  }
  fs::remove_all(dir);
}

// Each cue is its wave file in the output's folder; the window names none.
TEST(SoundOutput, EachCueIsItsFileInTheFolder) {
  const ServerSound output("/games/cratory/sound", nullptr);
  const std::pair<Cue, const char*> cases[] = {
      {Cue::Move, "/games/cratory/sound/move.wav"},
      {Cue::NoMove, "/games/cratory/sound/nomove.wav"},
      {Cue::PushBox, "/games/cratory/sound/pushbox.wav"},
      {Cue::Over, "/games/cratory/sound/over.wav"},
      {Cue::BackBox, "/games/cratory/sound/backbox.wav"},
      {Cue::Retry, "/games/cratory/sound/retry.wav"},
  };
  for (const auto& [cue, path] : cases) EXPECT_EQ(output.CuePath(cue), path) << CueName(cue);
}

// A tool that ends once its sounds are heard waits for what it asked to be
// taken, and then for the sound started last to end: played out or stopped.
TEST(CueMailbox, PlayedOutOnceTakenAndNothingSounds) {
  CueMailbox mailbox;
  ASSERT_TRUE(mailbox.Usable());
  constexpr std::chrono::milliseconds kNow{0};
  mailbox.Play("move.wav");
  mailbox.Prepare({});
  EXPECT_FALSE(mailbox.WaitPlayedOut(kNow)) << "asked, not yet taken";
  const auto asked = mailbox.Take();
  ASSERT_TRUE(asked);
  mailbox.Sounding(true);  // the thread starts the sound, then answers
  mailbox.Served(*asked);
  EXPECT_TRUE(mailbox.WaitPrepared(kNow));
  EXPECT_FALSE(mailbox.WaitPlayedOut(kNow)) << "taken, still sounding";
  mailbox.Sounding(false);
  EXPECT_TRUE(mailbox.WaitPlayedOut(kNow));
}

}  // namespace
}  // namespace cratory
