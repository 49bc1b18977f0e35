// The real sound output where no sound server can be reached: the game plays
// on in silence, and a missing or unplayable file still beeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "environment/sound.h"

namespace cratory {
namespace {

namespace fs = std::filesystem;

TEST(SoundOutput, WithoutAServerCuesAreSilentAndBadFilesBeep) {
  // Before the output's thread exists; no other thread reads the environment.
  const fs::path dir = fs::temp_directory_path() / ("sound_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("PULSE_SERVER", ("unix:" + (dir / "no_server").string()).c_str(), 1);

  // 10 ms of silence, 8-bit mono.
  const std::string good = (dir / "good.wav").string();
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
  const std::string missing = (dir / "missing.wav").string();

  std::atomic<int> beeps{0};
  {
    auto output = MakeSoundOutput([&] { ++beeps; });
    output->Prepare({good, bad, missing});
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 0);  // reading files ahead sounds nothing

    output->Play(good);
    output->Prepare({});  // waits for the cue asked before it
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 0);

    for (const std::string& path : {missing, good, bad, good}) output->Play(path);
    output->Prepare({});
    ASSERT_TRUE(output->WaitPrepared(std::chrono::seconds(30)));
    EXPECT_EQ(beeps, 2);
    output->Play(missing);  // still pending when the output closes: no hang, no crash
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cratory
