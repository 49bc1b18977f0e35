// Plays wave files through the game's sound output, as cues would be played:
//   sound_probe FILE [GAP_MS FILE]...
// starts FILE, waits GAP_MS, starts the next, and so on, then lets the last
// one finish. Prints "beep" where the game would fall back on the beep.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "environment/sound.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: sound_probe FILE [GAP_MS FILE]...\n");
    return 2;
  }
  auto sound = cratory::MakeMixerSound([] { std::puts("beep"); });
  sound->Play(argv[1]);
  for (int i = 2; i + 1 < argc; i += 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i])));
    sound->Play(argv[i + 1]);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  return 0;
}
