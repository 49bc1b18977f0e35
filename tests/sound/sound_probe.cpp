// Plays wave files through the game's sound output, as cues would be played:
//   sound_probe [--beep BEEP] FILE [GAP_MS FILE | +GAP_MS FILE | wait FILE]...
// starts FILE, waits GAP_MS, starts the next, and so on, then waits until the
// output has played the last one out before it ends. With +GAP_MS the wait
// counts from when the output has taken every file asked before, so that a
// busy machine never finds two of them waiting together (where only the newer
// would be heard). Prints "beep" where the game would fall back on the beep;
// with --beep, the beep is heard too: BEEP played through an output of its
// own, as the system's beep is no sound of the game's output. "wait" prints
// "waiting", once the output has taken the file before, and waits for a line
// on standard input before the next file, so that a test can change the world
// in between (start the sound server, say).
// Like the game once its window is up, it opens the output and reads the
// files before the first one is played.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "environment/sound/server_sound.h"

namespace {

// A stuck output, rather than a slow machine: the tests' own time limits are
// longer.
constexpr std::chrono::seconds kPatience{30};

// Opens the output, reads its files and waits until that is done.
bool Opened(cratory::ServerSound& sound, const std::vector<std::string>& files) {
  sound.PrepareFiles(files);
  if (sound.WaitPrepared(std::chrono::seconds(10))) return true;
  std::fprintf(stderr, "sound_probe: the output did not open\n");
  return false;
}

// Until the output has taken every file asked so far.
bool Taken(cratory::ServerSound& sound) {
  sound.PrepareFiles({});
  if (sound.WaitPrepared(kPatience)) return true;
  std::fprintf(stderr, "sound_probe: the output did not take the files asked\n");
  return false;
}

// Until the output has played out every file asked so far.
bool PlayedOut(cratory::ServerSound& sound) {
  if (sound.WaitPlayedOut(kPatience)) return true;
  std::fprintf(stderr, "sound_probe: the output did not finish playing\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<cratory::ServerSound> beep;
  std::string beepFile;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--beep") == 0) {
    beepFile = argv[2];
    first = 3;
  }
  if (argc - first < 1 || (argc - first) % 2 != 1) {
    std::fprintf(
        stderr,
        "usage: sound_probe [--beep BEEP] FILE [GAP_MS FILE | +GAP_MS FILE | wait FILE]...\n");
    return 2;
  }
  if (!beepFile.empty()) {
    beep = std::make_unique<cratory::ServerSound>("", nullptr);
    if (!Opened(*beep, {beepFile})) return 1;
  }
  auto sound = std::make_unique<cratory::ServerSound>("", [&] {
    std::puts("beep");
    std::fflush(stdout);
    if (beep) beep->PlayFile(beepFile);
  });
  std::vector<std::string> files;
  for (int i = first; i < argc; i += 2) files.emplace_back(argv[i]);
  if (!Opened(*sound, files)) return 1;
  sound->PlayFile(argv[first]);
  for (int i = first + 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "wait") == 0) {
      // Whatever the test changes next, the file before has met the world
      // as it was.
      if (!Taken(*sound)) return 1;
      std::puts("waiting");
      std::fflush(stdout);
      std::string line;
      std::getline(std::cin, line);
    } else {
      if (argv[i][0] == '+' && !Taken(*sound)) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i])));
    }
    sound->PlayFile(argv[i + 1]);
  }
  // Ending closes the output and cuts what it still plays: first the last
  // file has to come out, however long a busy machine takes to play it.
  if (!PlayedOut(*sound) || (beep && !PlayedOut(*beep))) return 1;
  return 0;
}
