#include "environment/sound/server_session.h"

#include <dlfcn.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <optional>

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
// A stream is parked this long after its last cue has played out: not at
// once, as the server may still hold the cue's tail, and a player pressing
// keys finds it running.
constexpr auto kParkDelay = std::chrono::seconds(2);

pa_sample_format_t ToPulse(SampleFormat format) {
  switch (format) {
    case SampleFormat::S16LE:
      return PA_SAMPLE_S16LE;
    case SampleFormat::S32LE:
      return PA_SAMPLE_S32LE;
    case SampleFormat::F32LE:
      return PA_SAMPLE_FLOAT32LE;
  }
  return PA_SAMPLE_INVALID;
}

}  // namespace

ServerSession::ServerSession(CueMailbox& mailbox, std::function<void()> fallback)
    : mailbox_(mailbox), fallback_(std::move(fallback)) {}

void ServerSession::Run() {
  pa_io_event* waker = StartLoop();
  while (std::optional<CueMailbox::Requests> asked = mailbox_.Take()) {
    Serve(*asked);
    if (!WaitForMore()) break;
  }
  StopLoop(waker);
}

// ---- The loop and the connection ----

// Loads the library and connects to the server. Returns the loop's watch on
// the mailbox's wake-up.
pa_io_event* ServerSession::StartLoop() {
  loop_ = api_.Load() ? api_.pa_mainloop_new() : nullptr;
  if (!loop_) return nullptr;
  pa_mainloop_api* api = api_.pa_mainloop_get_api(loop_);
  pa_io_event* waker =
      api->io_new(api, mailbox_.WakeFd(), PA_IO_EVENT_INPUT, &ServerSession::OnWake, this);
  Connect();
  return waker;
}

void ServerSession::Serve(CueMailbox::Requests& asked) {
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
  // Answered after the cues that came with it, so that waiting for it also
  // waits for them.
  mailbox_.Served(asked);
}

// Sleeps until a caller wakes the thread, serving the server meanwhile;
// false if the server's loop failed.
bool ServerSession::WaitForMore() {
  // The server's loop, run while serving, may have cleared the wake-up of a
  // request that came meanwhile.
  if (mailbox_.Waiting()) return true;
  if (!loop_) {
    mailbox_.WaitForWake();
    return true;
  }
  if (api_.pa_mainloop_iterate(loop_, 1, nullptr) < 0) return false;
  CheckServer();
  return true;
}

void ServerSession::StopLoop(pa_io_event* waker) {
  DropConnection();
  if (!loop_) return;
  pa_mainloop_api* api = api_.pa_mainloop_get_api(loop_);
  if (parkTimer_) api->time_free(parkTimer_);
  if (waker) api->io_free(waker);
  api_.pa_mainloop_free(loop_);
  loop_ = nullptr;
}

// Runs the loop until done() holds; false if the server failed on the way or
// the output is being closed.
template <typename Done>
bool ServerSession::IterateUntil(Done done) {
  while (!done()) {
    if (!context_ || !PA_CONTEXT_IS_GOOD(api_.pa_context_get_state(context_))) return false;
    if (mailbox_.Closed()) return false;
    if (api_.pa_mainloop_iterate(loop_, 1, nullptr) < 0) return false;
  }
  return true;
}

bool ServerSession::Connect() {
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
// first cue after it has come is heard, as promptly as any later one. (A look
// that finds none costs well under a millisecond on this thread.)
bool ServerSession::Connected() {
  if (context_) return true;
  return loop_ && Connect();
}

void ServerSession::DropConnection() {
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
void ServerSession::CheckServer() {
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
      mailbox_.Sounding(false);
    }
    Close(**it);
    it = streams_.erase(it);
  }
}

// ---- Streams ----

void ServerSession::Close(Stream& s) {
  api_.pa_stream_set_write_callback(s.stream, nullptr, nullptr);
  api_.pa_stream_disconnect(s.stream);
  api_.pa_stream_unref(s.stream);
}

ServerSession::Stream* ServerSession::StreamFor(const PcmFormat& pcm) {
  for (auto& s : streams_) {
    if (s->pcm == pcm) return s.get();
  }
  if (streams_.size() == kMaxStreams) {
    auto idle = std::find_if(streams_.begin(), streams_.end(),
                             [this](const auto& s) { return s.get() != current_.stream; });
    Close(**idle);
    streams_.erase(idle);
  }
  return OpenStream(pcm);
}

ServerSession::Stream* ServerSession::OpenStream(const PcmFormat& pcm) {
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
  api_.pa_stream_set_write_callback(stream, &ServerSession::OnWrite, this);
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

// ---- Sounds ----

void ServerSession::PrepareFile(const std::string& path) {
  const auto sound = cache_.Get(path);
  if (sound && Connected()) StreamFor(sound->Pcm());
}

void ServerSession::PlayFile(const std::string& path) {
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
  mailbox_.Sounding(true);
}

void ServerSession::Fallback() {
  if (fallback_) fallback_();
}

// Writes up to want more bytes of the current sound; once all of it is
// written, waits for it to be played out, then parks the stream.
void ServerSession::Feed(std::uint64_t want) {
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
    drain_ = api_.pa_stream_drain(s->stream, &ServerSession::OnDrained, this);
  }
}

// An idle game keeps no device busy: once no cue has played for a while,
// every stream is parked.
void ServerSession::ParkLater() {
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
    parkTimer_ = api->time_new(api, &at, &ServerSession::OnParkTime, this);
  }
}

void ServerSession::CancelParking() {
  if (parkTimer_) api_.pa_mainloop_get_api(loop_)->time_restart(parkTimer_, nullptr);
}

void ServerSession::CancelDrain() {
  if (!drain_) return;
  api_.pa_operation_cancel(drain_);
  Unref(drain_);
  drain_ = nullptr;
}

// Silences the playing sound at once.
void ServerSession::Stop() {
  CancelDrain();
  if (!current_.stream) return;
  Unref(api_.pa_stream_flush(current_.stream->stream, nullptr, nullptr));
  Park(*current_.stream);
  current_ = {};
  mailbox_.Sounding(false);
}

void ServerSession::Park(Stream& s) {
  if (s.corked) return;
  Unref(api_.pa_stream_cork(s.stream, 1, nullptr, nullptr));
  s.corked = true;
}

void ServerSession::Unref(pa_operation* op) {
  if (op) api_.pa_operation_unref(op);
}

// ---- The library's callbacks ----

void ServerSession::OnWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
  static_cast<ServerSession*>(self)->mailbox_.ClearWake();
}

void ServerSession::OnWrite(pa_stream* stream, std::size_t bytes, void* self) {
  auto* me = static_cast<ServerSession*>(self);
  if (me->current_.stream && me->current_.stream->stream == stream) me->Feed(bytes);
}

void ServerSession::OnDrained(pa_stream*, int success, void* self) {
  auto* me = static_cast<ServerSession*>(self);
  me->Unref(me->drain_);
  me->drain_ = nullptr;
  if (!success) return;
  me->current_ = {};
  me->mailbox_.Sounding(false);
  me->ParkLater();
}

void ServerSession::OnParkTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
  auto* me = static_cast<ServerSession*>(self);
  me->CancelParking();
  if (me->current_.stream) return;  // a cue is playing after all
  for (auto& s : me->streams_) me->Park(*s);
}

void ServerSession::FreeChunk(void* chunk) {
  delete[] static_cast<std::uint8_t*>(chunk);
}

}  // namespace cratory
