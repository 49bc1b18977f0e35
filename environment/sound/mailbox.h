#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cratory {

// Where callers leave what they want played for the sound thread, and the
// wake-up that tells it: a caller never waits for the thread, the file or the
// device. The thread takes everything left since it last looked.
class CueMailbox {
 public:
  CueMailbox();
  ~CueMailbox();
  CueMailbox(const CueMailbox&) = delete;
  CueMailbox& operator=(const CueMailbox&) = delete;

  // False when no wake-up could be made: nothing would ever be served.
  bool Usable() const { return wake_ >= 0; }

  // ---- callers ----
  void Play(std::string path);
  void Prepare(const std::vector<std::string>& paths);
  // Until what the last Prepare asked, and every Play before it, is served.
  bool WaitPrepared(std::chrono::milliseconds limit);
  // As WaitPrepared, and until nothing is sounding any more: the last sound
  // started has played out, or was stopped.
  bool WaitPlayedOut(std::chrono::milliseconds limit);
  // Takes nothing more; the thread ends at its next look.
  void Close();

  // ---- the sound thread ----
  struct Requests {
    std::vector<std::string> prepare;
    std::deque<std::string> play;
    bool prepareAsked = false;
  };
  // What was left since the last look; nothing once closed.
  std::optional<Requests> Take();
  // Done with requests taken: a Prepare among them is answered.
  void Served(const Requests& asked);
  // Whether a sound is playing now, for WaitPlayedOut.
  void Sounding(bool on);
  // Left since the last Take, or closed meanwhile.
  bool Waiting();
  bool Closed();
  // The file the thread waits on, alone or inside the server's loop; it
  // stays readable until the thread clears it, so no wake-up is lost.
  int WakeFd() const { return wake_; }
  void ClearWake();
  // Sleeps until the next wake-up, for a thread with no loop of its own.
  void WaitForWake();

 private:
  void WakeLocked();

  std::mutex mutex_;
  std::condition_variable prepared_;  // WaitPrepared, WaitPlayedOut
  std::deque<std::string> waiting_;
  std::vector<std::string> toPrepare_;
  bool prepareAsked_ = false;
  bool prepareDone_ = false;
  bool sounding_ = false;
  bool closed_ = false;
  const int wake_;  // an event counter: callers add, the thread clears
};

}  // namespace cratory
