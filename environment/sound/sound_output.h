#pragma once

#include "engine/ports.h"

namespace cratory {

// Where the window sends the cues it is to play: one sound at a time, a new
// cue stopping the one still playing. Which files, and through what, is the
// output's own business.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the cue and returns at once, never waiting for a file or the
  // device. A cue that is missing or can't be played is no error: the sound
  // still playing stops, then the fallback (the system's beep) sounds.
  virtual void Play(Cue cue) = 0;
  // Opens the device and reads every cue in the background, so the first cue
  // starts as soon as any later one; returns at once. Without it the first
  // Play does the same, and its sound comes late.
  virtual void Prepare() {}
};

}  // namespace cratory
