#include "environment/sound.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "environment/app_dir.h"
#include "environment/pulse_api.h"
#include "environment/wave_file.h"

namespace cratory {

// Its complexity is the one lookup below, repeated for every function.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
bool PulseApi::Load() {
  // The lookup assigns to name, which parentheses would break.
  // NOLINTBEGIN(bugprone-macro-parentheses)
  void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
#define CRATORY_PULSE_LOOKUP(name)                            \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)); \
  if (!name) return false;
  CRATORY_PULSE_FUNCTIONS(CRATORY_PULSE_LOOKUP)
#undef CRATORY_PULSE_LOOKUP
  // NOLINTEND(bugprone-macro-parentheses)
  return true;
}

std::string CuePath(const std::string& appDir, Cue cue) {
  return AppPath(appDir, std::string("sound/") + CueName(cue) + ".wav");
}

std::vector<std::string> AllCuePaths(const std::string& appDir) {
  std::vector<std::string> paths;
  for (Cue cue : {Cue::Move, Cue::NoMove, Cue::PushBox, Cue::Over, Cue::BackBox, Cue::Retry}) {
    paths.push_back(CuePath(appDir, cue));
  }
  return paths;
}

namespace {

// How far the server's buffer reaches ahead of what it plays: short, so a
// cue starts soon and a new one cuts the old at once.
constexpr std::uint64_t kTargetLatencyMs = 20;
// Written ahead of that at the start of a cue, so a busy machine that is late
// to refill still plays it without a gap: a short cue whole; of a long sound
// played from its file, a little, so quick keys never pile up its samples.
constexpr std::uint64_t kWriteAheadMs = 1000;
constexpr std::uint64_t kWriteAheadFromFileMs = 250;
// The most written to the server in one piece.
constexpr std::uint64_t kMaxChunk = std::uint64_t{64} * 1024;
// Files played in other formats keep streams of their own; a few at most.
constexpr std::size_t kMaxStreams = 4;
// Requests the thread hasn't reached yet; a stuck device never grows it further.
constexpr std::size_t kMaxWaiting = 64;
// A stream is parked this long after its last cue has played out: not at
// once, as the server may still hold the cue's tail, and a player pressing
// keys finds it running.
constexpr auto kParkDelay = std::chrono::seconds(2);

pa_sample_format_t ToPulse(SampleFormat format) {
  switch (format) {
    case SampleFormat::U8:
      return PA_SAMPLE_U8;
    case SampleFormat::S16LE:
      return PA_SAMPLE_S16LE;
    case SampleFormat::S24LE:
      return PA_SAMPLE_S24LE;
    case SampleFormat::S32LE:
      return PA_SAMPLE_S32LE;
    case SampleFormat::F32LE:
      return PA_SAMPLE_FLOAT32LE;
    case SampleFormat::ALaw:
      return PA_SAMPLE_ALAW;
    case SampleFormat::ULaw:
      return PA_SAMPLE_ULAW;
  }
  return PA_SAMPLE_INVALID;
}

// Everything that talks to the server runs on one thread of its own, which
// also reads the files; the caller only leaves a note and wakes it.
class ServerSound final : public SoundOutput {
 public:
  explicit ServerSound(std::function<void()> fallback)
      : fallback_(std::move(fallback)), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

  ~ServerSound() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      WakeLocked();
    }
    if (thread_.joinable()) thread_.join();
    if (wake_ >= 0) close(wake_);
  }

  void Play(const std::string& path) override {
    std::lock_guard lock(mutex_);
    if (waiting_.size() == kMaxWaiting) waiting_.pop_front();
    waiting_.push_back(path);
    StartLocked();
    WakeLocked();
  }

  void Prepare(const std::vector<std::string>& paths) override {
    std::lock_guard lock(mutex_);
    toPrepare_.insert(toPrepare_.end(), paths.begin(), paths.end());
    prepareAsked_ = true;
    prepareDone_ = false;
    StartLocked();
    WakeLocked();
  }

  bool WaitPrepared(std::chrono::milliseconds limit) override {
    std::unique_lock lock(mutex_);
    return prepared_.wait_for(lock, limit, [this] { return !prepareAsked_ || prepareDone_; });
  }

 private:
  struct Stream {
    PcmFormat pcm;
    pa_stream* stream = nullptr;
    bool corked = true;
  };
  struct Current {
    Stream* stream = nullptr;
    std::shared_ptr<const WaveSound> sound;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
  };

  // ---- caller's side, under mutex_ ----

  void StartLocked() {
    if (!thread_.joinable() && wake_ >= 0) thread_ = std::thread([this] { Run(); });
  }

  // The thread waits on this file alone or inside the server loop; it stays
  // readable until the thread clears it, so no wake-up is lost.
  void WakeLocked() {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
  }

  void ClearWake() {
    std::uint64_t count;
    (void)!read(wake_, &count, sizeof count);
  }

  static void OnWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
    static_cast<ServerSound*>(self)->ClearWake();
  }

  // ---- the sound thread ----

  // What callers asked for since the thread last looked.
  struct Requests {
    std::vector<std::string> prepare;
    std::deque<std::string> play;
    bool prepareAsked = false;
  };

  void Run() {
    pa_io_event* waker = StartLoop();
    while (std::optional<Requests> asked = TakeRequests()) {
      Serve(*asked);
      if (!WaitForMore()) break;
    }
    StopLoop(waker);
  }

  // Loads the library and connects to the server; without the library the
  // thread only answers requests, silently. Returns the loop's watch on wake_.
  pa_io_event* StartLoop() {
    loop_ = api_.Load() ? api_.pa_mainloop_new() : nullptr;
    if (!loop_) return nullptr;
    pa_mainloop_api* api = api_.pa_mainloop_get_api(loop_);
    pa_io_event* waker = api->io_new(api, wake_, PA_IO_EVENT_INPUT, &ServerSound::OnWake, this);
    Connect();
    return waker;
  }

  // Nothing once the output is being closed.
  std::optional<Requests> TakeRequests() {
    std::lock_guard lock(mutex_);
    if (quit_) return std::nullopt;
    Requests asked;
    asked.prepare.swap(toPrepare_);
    asked.play.swap(waiting_);
    asked.prepareAsked = prepareAsked_ && !prepareDone_;
    return asked;
  }

  void Serve(Requests& asked) {
    for (const std::string& path : asked.prepare) PrepareFile(path);
    // Only the newest request is heard; older ones that came together with
    // it would be cut at once, but a missing file still beeps.
    while (!asked.play.empty()) {
      const std::string path = std::move(asked.play.front());
      asked.play.pop_front();
      if (asked.play.empty()) {
        PlayFile(path);
      } else if (!cache_.Get(path)) {
        Stop();
        Fallback();
      }
    }
    // Done after the cues that came with it, so that waiting for it also
    // waits for them.
    if (asked.prepareAsked) {
      {
        std::lock_guard lock(mutex_);
        prepareDone_ = true;
      }
      prepared_.notify_all();
    }
  }

  // Sleeps until a caller wakes the thread, serving the server meanwhile;
  // false if the server's loop failed.
  bool WaitForMore() {
    // The server's loop, run while serving, may have cleared the wake-up of
    // a request that came meanwhile.
    if (RequestsWaiting()) return true;
    if (!loop_) {
      pollfd wait{wake_, POLLIN, 0};
      poll(&wait, 1, -1);
      ClearWake();
      return true;
    }
    if (api_.pa_mainloop_iterate(loop_, 1, nullptr) < 0) return false;
    CheckServer();
    return true;
  }

  void StopLoop(pa_io_event* waker) {
    DropConnection();
    if (!loop_) return;
    pa_mainloop_api* api = api_.pa_mainloop_get_api(loop_);
    if (parkTimer_) api->time_free(parkTimer_);
    if (waker) api->io_free(waker);
    api_.pa_mainloop_free(loop_);
    loop_ = nullptr;
  }

  bool RequestsWaiting() {
    std::lock_guard lock(mutex_);
    return quit_ || !waiting_.empty() || !toPrepare_.empty();
  }

  bool QuitAsked() {
    std::lock_guard lock(mutex_);
    return quit_;
  }

  void Fallback() {
    if (fallback_) fallback_();
  }

  // Runs the loop until done() holds; false if the server failed on the way
  // or the output is being closed.
  template <typename Done>
  bool IterateUntil(Done done) {
    while (!done()) {
      if (!context_ || !PA_CONTEXT_IS_GOOD(api_.pa_context_get_state(context_))) return false;
      if (QuitAsked()) return false;
      if (api_.pa_mainloop_iterate(loop_, 1, nullptr) < 0) return false;
    }
    return true;
  }

  bool Connect() {
    pa_proplist* props = api_.pa_proplist_new();
    api_.pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Cratory");
    context_ = api_.pa_context_new_with_proplist(api_.pa_mainloop_get_api(loop_), "Cratory", props);
    api_.pa_proplist_free(props);
    if (!context_) return false;
    // Never start a server of our own: without one the game is silent.
    if (api_.pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !IterateUntil([this] { return api_.pa_context_get_state(context_) == PA_CONTEXT_READY; })) {
      DropConnection();
      return false;
    }
    return true;
  }

  // A server that wasn't there is looked for again by every cue, at once: the
  // first cue after it has come is heard, as promptly as any later one. (A
  // look that finds none costs well under a millisecond on this thread.)
  bool Connected() {
    if (context_) return true;
    return loop_ && Connect();
  }

  void DropConnection() {
    Stop();
    for (auto& s : streams_) Close(*s);
    streams_.clear();
    if (context_) {
      api_.pa_context_disconnect(context_);
      api_.pa_context_unref(context_);
      context_ = nullptr;
    }
  }

  // A server that went away, or a stream it closed, is dropped; the next cue
  // looks for the server again.
  void CheckServer() {
    if (!context_) return;
    if (!PA_CONTEXT_IS_GOOD(api_.pa_context_get_state(context_))) {
      DropConnection();
      return;
    }
    for (auto it = streams_.begin(); it != streams_.end();) {
      if (PA_STREAM_IS_GOOD(api_.pa_stream_get_state((*it)->stream))) {
        ++it;
        continue;
      }
      if (current_.stream == it->get()) {
        CancelDrain();
        current_ = {};
      }
      Close(**it);
      it = streams_.erase(it);
    }
  }

  void Close(Stream& s) {
    api_.pa_stream_set_write_callback(s.stream, nullptr, nullptr);
    api_.pa_stream_disconnect(s.stream);
    api_.pa_stream_unref(s.stream);
  }

  Stream* StreamFor(const PcmFormat& pcm) {
    for (auto& s : streams_) {
      if (s->pcm == pcm) return s.get();
    }
    if (streams_.size() == kMaxStreams) {
      auto idle = std::find_if(streams_.begin(), streams_.end(),
                               [this](const auto& s) { return s.get() != current_.stream; });
      Close(**idle);
      streams_.erase(idle);
    }
    const pa_sample_spec ss{ToPulse(pcm.format), pcm.rate, static_cast<std::uint8_t>(pcm.channels)};
    pa_channel_map map;
    if (!api_.pa_channel_map_init_extend(&map, pcm.channels, PA_CHANNEL_MAP_WAVEEX)) return nullptr;
    pa_proplist* props = api_.pa_proplist_new();
    api_.pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
    pa_stream* stream = api_.pa_stream_new_with_proplist(context_, "cue", &ss, &map, props);
    api_.pa_proplist_free(props);
    if (!stream) return nullptr;

    auto s = std::make_unique<Stream>();
    s->pcm = pcm;
    s->stream = stream;
    api_.pa_stream_set_write_callback(stream, &ServerSound::OnWrite, this);
    const auto bytesPerMs = static_cast<std::uint64_t>(pcm.rate) * pcm.FrameBytes() / 1000;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(std::max<std::uint64_t>(
        kTargetLatencyMs * bytesPerMs / pcm.FrameBytes() * pcm.FrameBytes(), pcm.FrameBytes()));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (api_.pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
        !IterateUntil([&] {
          const pa_stream_state_t state = api_.pa_stream_get_state(stream);
          return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        }) ||
        api_.pa_stream_get_state(stream) != PA_STREAM_READY) {
      Close(*s);
      return nullptr;
    }
    streams_.push_back(std::move(s));
    return streams_.back().get();
  }

  void PrepareFile(const std::string& path) {
    const auto sound = cache_.Get(path);
    if (sound && Connected()) StreamFor(sound->Pcm());
  }

  void PlayFile(const std::string& path) {
    const auto sound = cache_.Get(path);
    if (!sound) {
      // The newest cue wins even when it can't be played: silence, then the beep.
      Stop();
      Fallback();
      return;
    }
    if (!Connected()) return;
    Stream* s = StreamFor(sound->Pcm());
    if (!s) return;
    if (current_.stream != s) Stop();
    CancelDrain();
    CancelParking();
    Unref(api_.pa_stream_flush(s->stream, nullptr, nullptr));
    current_ = Current{s, sound, 0, sound->Bytes()};
    const std::uint64_t aheadMs =
        sound->Bytes() > kKeptSoundLimit ? kWriteAheadFromFileMs : kWriteAheadMs;
    const std::uint64_t ahead = aheadMs * sound->Pcm().rate / 1000 * sound->Pcm().FrameBytes();
    Feed(std::max<std::uint64_t>(api_.pa_stream_writable_size(s->stream), ahead));
    if (s->corked) {
      Unref(api_.pa_stream_cork(s->stream, 0, nullptr, nullptr));
      s->corked = false;
    }
    // A cue shorter than the server's start threshold must start all the same.
    Unref(api_.pa_stream_trigger(s->stream, nullptr, nullptr));
  }

  // Writes up to want more bytes of the current sound; once all of it is
  // written, waits for it to be played out, then parks the stream.
  void Feed(std::uint64_t want) {
    Stream* s = current_.stream;
    const std::size_t frame = s->pcm.FrameBytes();
    while (want >= frame && current_.offset < current_.end) {
      // Written from memory of our own, not from the library's shared pool:
      // every cue would take a fresh block of that pool, and a long game would
      // touch all of it.
      const std::size_t size = static_cast<std::size_t>(
          std::min({want, current_.end - current_.offset, kMaxChunk}) / frame * frame);
      auto chunk = std::make_unique<std::uint8_t[]>(size);
      const std::size_t got =
          current_.sound->Read(current_.offset, {chunk.get(), size}) / frame * frame;
      if (got == 0) {
        current_.end = current_.offset;  // the file can't be read further
        break;
      }
      if (api_.pa_stream_write(s->stream, chunk.get(), got, &FreeChunk, 0, PA_SEEK_RELATIVE) < 0)
        break;
      chunk.release();  // the library frees it once sent
      current_.offset += got;
      want -= std::min<std::uint64_t>(want, got);
      if (got < size) current_.end = current_.offset;
    }
    if (current_.offset >= current_.end && !drain_) {
      drain_ = api_.pa_stream_drain(s->stream, &ServerSound::OnDrained, this);
    }
  }

  static void FreeChunk(void* chunk) { delete[] static_cast<std::uint8_t*>(chunk); }

  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self) {
    auto* me = static_cast<ServerSound*>(self);
    if (me->current_.stream && me->current_.stream->stream == stream) me->Feed(bytes);
  }

  static void OnDrained(pa_stream*, int success, void* self) {
    auto* me = static_cast<ServerSound*>(self);
    me->Unref(me->drain_);
    me->drain_ = nullptr;
    if (!success) return;
    me->current_ = {};
    me->ParkLater();
  }

  // An idle game keeps no device busy: once no cue has played for a while,
  // every stream is parked.
  void ParkLater() {
    pa_mainloop_api* api = api_.pa_mainloop_get_api(loop_);
    timeval at{};
    gettimeofday(&at, nullptr);
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(kParkDelay).count();
    at.tv_sec += static_cast<time_t>(delay / 1'000'000);
    at.tv_usec += static_cast<suseconds_t>(delay % 1'000'000);
    if (at.tv_usec >= 1'000'000) {
      at.tv_sec += 1;
      at.tv_usec -= 1'000'000;
    }
    if (parkTimer_) {
      api->time_restart(parkTimer_, &at);
    } else {
      parkTimer_ = api->time_new(api, &at, &ServerSound::OnParkTime, this);
    }
  }

  void CancelParking() {
    if (parkTimer_) api_.pa_mainloop_get_api(loop_)->time_restart(parkTimer_, nullptr);
  }

  static void OnParkTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* me = static_cast<ServerSound*>(self);
    me->CancelParking();
    if (me->current_.stream) return;  // a cue is playing after all
    for (auto& s : me->streams_) me->Park(*s);
  }

  void CancelDrain() {
    if (!drain_) return;
    api_.pa_operation_cancel(drain_);
    Unref(drain_);
    drain_ = nullptr;
  }

  // Silences the playing sound at once.
  void Stop() {
    CancelDrain();
    if (!current_.stream) return;
    Unref(api_.pa_stream_flush(current_.stream->stream, nullptr, nullptr));
    Park(*current_.stream);
    current_ = {};
  }

  void Park(Stream& s) {
    if (s.corked) return;
    Unref(api_.pa_stream_cork(s.stream, 1, nullptr, nullptr));
    s.corked = true;
  }

  void Unref(pa_operation* op) {
    if (op) api_.pa_operation_unref(op);
  }

  std::function<void()> fallback_;

  std::mutex mutex_;
  std::condition_variable prepared_;  // WaitPrepared
  std::deque<std::string> waiting_;
  std::vector<std::string> toPrepare_;
  bool prepareAsked_ = false;
  bool prepareDone_ = false;
  bool quit_ = false;
  std::thread thread_;
  const int wake_;  // an event counter: callers add, the thread clears

  // Only the sound thread touches these.
  PulseApi api_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::vector<std::unique_ptr<Stream>> streams_;
  Current current_;
  pa_operation* drain_ = nullptr;
  pa_time_event* parkTimer_ = nullptr;
  WaveCache cache_;
};

}  // namespace

std::unique_ptr<SoundOutput> MakeSoundOutput(std::function<void()> fallback) {
  return std::make_unique<ServerSound>(std::move(fallback));
}

}  // namespace cratory
