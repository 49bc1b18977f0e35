// Starts a windowed program on the X display in DISPLAY and times it from
// outside, as a player meets it:
//   window_probe [--keys N] [--timed T] [--monitor SOURCE] -- PROGRAM [ARG]...
// Prints one line of figures:
//   cpu_ms       CPU time of all the program's threads when its first frame
//                reached the X server
//   rss_start_kb peak memory 1.5 s after the first frame
//   rss_keys_kb  peak memory after N key presses (arrow up and down in turn)
//   key1_ms      first key press to the next frame the program sends
//   keys_ms      the same, median over key presses 2 to T
//   cue1_ms      first key press to the first audible sound on SOURCE (a
//                sound server's monitor source), -1 without --monitor
//   cues_ms      the same, median over key presses 2 to T
// Frames are seen through the X damage extension, key presses are sent with
// the test extension, sound is recorded from the monitor as it comes.
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <dirent.h>
#include <poll.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "window_probe: %s\n", what);
  std::exit(1);
}

// CPU time of every thread of the process, in milliseconds, to the nanosecond.
double ProcessCpuMs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      double ns = 0;
      if (f >> ns) total += ns / 1e6;
    }
    closedir(d);
  }
  return total;
}

long PeakKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Records a monitor source and notes when sound first rises above silence.
class Recorder {
 public:
  ~Recorder() {
    if (!loop_) return;
    pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
  }

  bool Start(const char* source) {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "window_probe");
    pa_context_set_state_callback(context_, &Recorder::Signal, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    pa_threaded_mainloop_lock(loop_);
    pa_threaded_mainloop_start(loop_);
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        pa_threaded_mainloop_unlock(loop_);
        return false;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    const pa_sample_spec pcm{PA_SAMPLE_S16LE, kRate, 1};
    stream_ = pa_stream_new(context_, "monitor", &pcm, nullptr);
    pa_stream_set_read_callback(stream_, &Recorder::OnRead, this);
    // Small fragments: each one's arrival time dates its samples.
    pa_buffer_attr attr{static_cast<std::uint32_t>(-1), 0, 0, 0, kRate * 2 * 2 / 1000};
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const bool ok = pa_stream_connect_record(stream_, source, &attr, flags) == 0;
    pa_threaded_mainloop_unlock(loop_);
    return ok;
  }

  // The time of the first audible sample recorded after since, or -1.
  double SoundAfter(double since) {
    std::lock_guard lock(mutex_);
    for (const std::uint64_t sample : onsets_) {
      const double t = clock_ + static_cast<double>(sample) * 1e3 / kRate;
      if (t >= since) return t;
    }
    return -1;
  }

 private:
  static constexpr std::uint32_t kRate = 48000;
  static constexpr int kThreshold = 300;  // of 32767: above the null sink's silence

  static void Signal(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Recorder*>(self)->loop_, 0);
  }

  static void OnRead(pa_stream* s, std::size_t, void* self) {
    auto* me = static_cast<Recorder*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
      const double now = NowMs();
      if (data) {
        const auto* samples = static_cast<const std::int16_t*>(data);
        const std::size_t n = bytes / 2;
        std::lock_guard lock(me->mutex_);
        for (std::size_t i = 0; i < n; ++i) {
          const bool loud = std::abs(samples[i]) > kThreshold;
          if (loud && !me->loud_) me->onsets_.push_back(me->samples_ + i);
          if (loud) {
            me->quietRun_ = 0;
            me->loud_ = true;
          } else if (++me->quietRun_ > kRate / 50) {  // 20 ms of silence ends a sound
            me->loud_ = false;
          }
        }
        // The server's clock: sample k sounds at clock_ + k / rate. Samples
        // come in blocks, some rendered ahead, none before their time, so the
        // earliest arrival of any block fixes the clock.
        me->samples_ += n;
        me->clock_ = std::min(me->clock_, now - static_cast<double>(me->samples_) * 1e3 / kRate);
        if (std::getenv("PROBE_CLOCK"))
          std::fprintf(stderr, "chunk %zu at %.2f: %.2f\n", n, now,
                       now - static_cast<double>(me->samples_) * 1e3 / kRate);
      }
      pa_stream_drop(s);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::mutex mutex_;
  std::vector<std::uint64_t> onsets_;  // sample numbers where sound begins
  std::uint64_t samples_ = 0;
  double clock_ = 1e300;
  bool loud_ = false;
  std::size_t quietRun_ = 0;
};

class Display {
 public:
  Display() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) Fail("no X display");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    if (!damage || !damage->present) Fail("the X server has no damage extension");
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    up_ = KeyCode(0xff52);
    down_ = KeyCode(0xff54);
    xcb_flush(c_);
  }
  ~Display() { xcb_disconnect(c_); }

  // Waits for the first frame of a new top-level window at least 200 pixels
  // wide; calls atFrame at once. False on timeout.
  template <typename AtFrame>
  bool WaitFirstFrame(double timeoutMs, AtFrame atFrame) {
    const double end = NowMs() + timeoutMs;
    while (NowMs() < end) {
      xcb_generic_event_t* e = Next(end);
      if (!e) continue;
      const int type = e->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        auto* ce = reinterpret_cast<xcb_create_notify_event_t*>(e);
        if (ce->width >= 200 && ce->height >= 200 && !window_) {
          window_ = ce->window;
          damage_ = xcb_generate_id(c_);
          xcb_damage_create(c_, damage_, window_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(c_);
        }
      } else if (type == damageEvent_ && window_) {
        atFrame();
        Rearm();
        free(e);
        return true;
      }
      free(e);
    }
    return false;
  }

  void Focus() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    xcb_flush(c_);
  }

  // Presses and releases a key; returns the time it was sent.
  double Press(bool up) {
    const xcb_keycode_t key = up ? up_ : down_;
    xcb_test_fake_input(c_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    const double t = NowMs();
    xcb_flush(c_);
    return t;
  }

  // The time of the next frame, or -1 after timeoutMs.
  double NextFrame(double timeoutMs) {
    const double end = NowMs() + timeoutMs;
    while (NowMs() < end) {
      xcb_generic_event_t* e = Next(end);
      if (!e) continue;
      const bool frame = (e->response_type & 0x7f) == damageEvent_;
      free(e);
      if (frame) {
        const double t = NowMs();
        Rearm();
        return t;
      }
    }
    return -1;
  }

  // Drops frames already reported.
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
    Rearm();
  }

 private:
  xcb_generic_event_t* Next(double end) {
    if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return e;
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    poll(&p, 1, std::max(0, static_cast<int>(end - NowMs())));
    return xcb_poll_for_event(c_);
  }

  void Rearm() {
    xcb_damage_subtract(c_, damage_, XCB_NONE, XCB_NONE);
    xcb_flush(c_);
  }

  xcb_keycode_t KeyCode(xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    if (!reply) Fail("no keyboard mapping");
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    xcb_keycode_t code = 0;
    for (int i = 0; i < count * reply->keysyms_per_keycode && !code; ++i) {
      if (syms[i] == sym)
        code = static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
    }
    free(reply);
    if (!code) Fail("no key code for an arrow key");
    return code;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_window_t window_ = 0;
  xcb_damage_damage_t damage_ = 0;
  int damageEvent_ = 0;
  xcb_keycode_t up_ = 0, down_ = 0;
};

void Sleep(double ms) {
  const timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000) * 1e6)};
  nanosleep(&t, nullptr);
}

struct Options {
  int keys = 1000;
  int timed = 30;
  const char* monitor = nullptr;
  char** program = nullptr;  // the program and its arguments, null-terminated
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--keys") && i + 1 < argc) {
      o.keys = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--timed") && i + 1 < argc) {
      o.timed = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--monitor") && i + 1 < argc) {
      o.monitor = argv[++i];
    } else {
      Fail("usage: window_probe [--keys N] [--timed T] [--monitor SOURCE] -- PROGRAM [ARG]...");
    }
  }
  if (i + 1 >= argc) Fail("no program given");
  o.timed = std::min(o.timed, o.keys);
  o.program = argv + i + 1;
  return o;
}

// Each timed key's frame and cue, in milliseconds after the key was sent; a
// cue of -1 was not heard.
struct Answers {
  std::vector<double> frames, cues;
};

Answers PressKeys(Display& display, Recorder& recorder, const Options& o) {
  Answers a;
  for (int k = 0; k < o.keys; ++k) {
    display.Drain();
    const double sent = display.Press(k % 2 == 0);
    const double frame = display.NextFrame(2000);
    if (frame < 0) Fail("a key press brought no frame");
    if (k >= o.timed) {
      Sleep(1);  // the rest of the frame, if it comes in parts
      continue;
    }
    a.frames.push_back(frame - sent);
    double cue = -1;
    if (o.monitor) {
      // The same pause after every key, with sound or without, as between
      // a player's keys; the cue has come out by its end.
      Sleep(std::max(0.0, sent + 300 - NowMs()));
      cue = recorder.SoundAfter(sent);
    } else {
      Sleep(50);
    }
    a.cues.push_back(cue < 0 ? -1 : cue - sent);
    if (std::getenv("PROBE_TRACE"))
      std::fprintf(stderr, "key %d: frame %.2f cue %.2f\n", k, a.frames.back(), a.cues.back());
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Recorder recorder;
  if (options.monitor && !recorder.Start(options.monitor)) {
    Fail("cannot record the monitor source");
  }
  Display display;
  Sleep(200);  // the recording is running

  pid_t pid = 0;
  if (posix_spawn(&pid, options.program[0], nullptr, nullptr, options.program, environ) != 0) {
    Fail("cannot start the program");
  }
  double cpuMs = -1;
  const bool shown = display.WaitFirstFrame(20000, [&] {
    kill(pid, SIGSTOP);
    cpuMs = ProcessCpuMs(pid);
    kill(pid, SIGCONT);
  });
  if (!shown) {
    kill(pid, SIGKILL);
    Fail("no frame from the program");
  }
  Sleep(1500);
  const long rssStart = PeakKb(pid);
  display.Focus();
  Sleep(200);
  display.Drain();

  const Answers answers = PressKeys(display, recorder, options);
  Sleep(300);
  const long rssKeys = PeakKb(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  const auto later = [](const std::vector<double>& v) {
    return v.size() > 1 ? Median(std::vector<double>(v.begin() + 1, v.end())) : -1;
  };
  const std::vector<double>& frames = answers.frames;
  const std::vector<double>& cues = answers.cues;
  std::printf(
      "cpu_ms=%.2f rss_start_kb=%ld rss_keys_kb=%ld key1_ms=%.2f keys_ms=%.2f cue1_ms=%.2f "
      "cues_ms=%.2f\n",
      cpuMs, rssStart, rssKeys, frames.empty() ? -1 : frames[0], later(frames),
      cues.empty() ? -1 : cues[0], later(cues));
  return 0;
}
