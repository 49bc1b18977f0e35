// Plays wave files through the game's sound output, as cues would be played:
//   sound_probe FILE [GAP_MS FILE]...
// starts FILE, waits GAP_MS, starts the next, and so on, then lets the last
// one finish. Prints "beep" where the game would fall back on the beep.
// Like the game once its window is up, it opens the output and reads the
// files before the first one is played.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "environment/sound.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: sound_probe FILE [GAP_MS FILE]...\n");
    return 2;
  }
  auto sound = cratory::MakeSoundOutput([] { std::puts("beep"); });
  std::vector<std::string> files;
  for (int i = 1; i < argc; i += 2) files.emplace_back(argv[i]);
  sound->Prepare(files);
  if (!sound->WaitPrepared(std::chrono::seconds(10))) {
    std::fprintf(stderr, "sound_probe: the output did not open\n");
    return 1;
  }
  sound->Play(argv[1]);
  for (int i = 2; i + 1 < argc; i += 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i])));
    sound->Play(argv[i + 1]);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  return 0;
}
