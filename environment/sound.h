#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ports.h"

namespace cratory {

// Plays wave files one at a time: a new sound stops the one still playing.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the file and returns at once, never waiting for the file or the
  // device. A file that is missing or can't be played is no error: the sound
  // still playing stops, then the fallback (the system's beep) sounds.
  virtual void Play(const std::string& path) = 0;
  // Opens the device and reads these files in the background, so the first
  // sound starts as soon as any later one; returns at once. Without it the
  // first Play does the same, and its sound comes late.
  virtual void Prepare(const std::vector<std::string>& paths) { (void)paths; }
  // Waits until what Prepare started is done, device or no device, and with
  // it every Play asked before; false if that took longer than limit. For
  // tools that play at once after starting.
  virtual bool WaitPrepared(std::chrono::milliseconds limit) {
    (void)limit;
    return true;
  }
};

// The real output: through the sound server, on a thread of its own, each
// file read once and kept until it changes. With no server to reach, sounds
// are silent; fallback is called on that thread, so it must be safe there.
std::unique_ptr<SoundOutput> MakeSoundOutput(std::function<void()> fallback);

// Where each cue's wave file lies: AppDir + "/sound/<cue>.wav".
std::string CuePath(const std::string& appDir, Cue cue);
std::vector<std::string> AllCuePaths(const std::string& appDir);

}  // namespace cratory
