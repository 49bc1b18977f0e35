#pragma once

#include <pulse/pulseaudio.h>

namespace cratory {

// The sound server's client library, loaded by hand the first time sound is
// opened: linking it would make every start load it and the dozen libraries
// it pulls in, before the first frame, whether or not anything is played.
#define CRATORY_PULSE_FUNCTIONS(X) \
  X(pa_mainloop_new)               \
  X(pa_mainloop_free)              \
  X(pa_mainloop_get_api)           \
  X(pa_mainloop_iterate)           \
  X(pa_proplist_new)               \
  X(pa_proplist_sets)              \
  X(pa_proplist_free)              \
  X(pa_context_new_with_proplist)  \
  X(pa_context_connect)            \
  X(pa_context_disconnect)         \
  X(pa_context_get_state)          \
  X(pa_context_unref)              \
  X(pa_channel_map_init_extend)    \
  X(pa_stream_new_with_proplist)   \
  X(pa_stream_connect_playback)    \
  X(pa_stream_disconnect)          \
  X(pa_stream_get_state)           \
  X(pa_stream_set_write_callback)  \
  X(pa_stream_writable_size)       \
  X(pa_stream_write)               \
  X(pa_stream_flush)               \
  X(pa_stream_cork)                \
  X(pa_stream_trigger)             \
  X(pa_stream_drain)               \
  X(pa_stream_unref)               \
  X(pa_operation_cancel)           \
  X(pa_operation_unref)

struct PulseApi {
// A declarator, which parentheses would break.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define CRATORY_PULSE_POINTER(name) decltype(&::name) name = nullptr;
  CRATORY_PULSE_FUNCTIONS(CRATORY_PULSE_POINTER)
#undef CRATORY_PULSE_POINTER

  // False when the library or one of its functions is missing: no sound then.
  bool Load();
};

}  // namespace cratory
