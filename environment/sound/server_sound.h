#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "environment/sound/mailbox.h"
#include "environment/sound/sound_output.h"

namespace cratory {

class ServerSession;

// The game's sound: each cue's wave file in its folder, <folder>/<cue>.wav,
// played through the desktop's sound server on a thread of its own (the
// server session), each file read once and kept until it changes. Callers
// only leave a note in the mailbox. The thread starts with the first request.
class ServerSound final : public SoundOutput {
 public:
  // fallback is called on the sound thread, so it must be safe there.
  ServerSound(std::string folder, std::function<void()> fallback);
  ~ServerSound() override;
  ServerSound(const ServerSound&) = delete;
  ServerSound& operator=(const ServerSound&) = delete;

  void Play(Cue cue) override;
  void Prepare() override;

  // Any sound file, for tools that play what they are given.
  void PlayFile(std::string path);
  void PrepareFiles(const std::vector<std::string>& paths);
  // Waits until what the last Prepare started is done, device or no device,
  // and with it every Play asked before; false if that took longer than
  // limit. For tools that play at once after starting.
  bool WaitPrepared(std::chrono::milliseconds limit);
  // Waits until every Play asked so far is served and the sound started last
  // has played out (or was stopped); false if that took longer than limit.
  // For tools that end once what they played has been heard.
  bool WaitPlayedOut(std::chrono::milliseconds limit);

  // Where the cue's file lies.
  std::string CuePath(Cue cue) const;

 private:
  void Start();

  std::string folder_;
  CueMailbox mailbox_;
  std::unique_ptr<ServerSession> session_;  // runs on thread_
  std::once_flag started_;
  std::thread thread_;
};

}  // namespace cratory
