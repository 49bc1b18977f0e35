#pragma once

#include <functional>
#include <memory>
#include <string>

namespace cratory {

// Plays wave files one at a time: a new sound stops the one still playing.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the file and returns at once. A file that is missing or can't be
  // played is no error: the fallback (the system's beep) sounds instead.
  virtual void Play(const std::string& path) = 0;
};

// The real output, through SDL2_mixer on one mixer channel. The audio device
// is opened on the first sound, so start-up never waits for it.
std::unique_ptr<SoundOutput> MakeMixerSound(std::function<void()> fallback);

}  // namespace cratory
