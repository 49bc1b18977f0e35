#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "environment/sound/mailbox.h"
#include "environment/sound/pulse_api.h"
#include "environment/sound/sound_file.h"

namespace cratory {

// The sound thread's side: one session with the sound server, which serves
// what callers leave in the mailbox. It reads the files, keeps a stream for
// each format played and starts each sound, the newest cutting the one still
// playing. With no server to reach, sounds are silent; without the client
// library, the session only answers the mailbox.
class ServerSession {
 public:
  // fallback is called on the sound thread for a file that can't be played.
  ServerSession(CueMailbox& mailbox, std::function<void()> fallback);
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // The thread's body: serves until the mailbox is closed or the server's
  // loop fails, then lets go of the server.
  void Run();

 private:
  struct Stream {
    PcmFormat pcm;
    pa_stream* stream = nullptr;
    bool corked = true;
  };
  struct Current {
    Stream* stream = nullptr;
    std::shared_ptr<const DecodedSound> sound;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
  };

  // The loop and the connection.
  pa_io_event* StartLoop();
  void Serve(CueMailbox::Requests& asked);
  bool WaitForMore();
  void StopLoop(pa_io_event* waker);
  template <typename Done>
  bool IterateUntil(Done done);
  bool Connect();
  bool Connected();
  void DropConnection();
  void CheckServer();

  // Streams, one for each format played.
  void Close(Stream& s);
  Stream* StreamFor(const PcmFormat& pcm);
  Stream* OpenStream(const PcmFormat& pcm);

  // Sounds.
  void PrepareFile(const std::string& path);
  void PlayFile(const std::string& path);
  void Fallback();
  void Feed(std::uint64_t want);
  void ParkLater();
  void CancelParking();
  void CancelDrain();
  void Stop();
  void Park(Stream& s);
  void Unref(pa_operation* op);

  // The library's callbacks.
  static void OnWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
  static void OnDrained(pa_stream*, int success, void* self);
  static void OnParkTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* self);
  static void FreeChunk(void* chunk);

  CueMailbox& mailbox_;
  std::function<void()> fallback_;
  PulseApi api_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::vector<std::unique_ptr<Stream>> streams_;
  Current current_;
  pa_operation* drain_ = nullptr;
  pa_time_event* parkTimer_ = nullptr;
  SoundCache cache_;
};

}  // namespace cratory
