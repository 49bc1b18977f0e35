#pragma once

#include <sndfile.h>

namespace cratory {

// The sound file library, loaded by hand the first time a sound is read, as
// the sound server's client library is: linking it would make every start
// load it and the codec libraries it pulls in, before the first frame. The
// client library loads it into the process anyway, so reading sounds through
// it costs no library more.
#define CRATORY_SNDFILE_FUNCTIONS(X) \
  X(sf_open_fd)                      \
  X(sf_close)                        \
  X(sf_seek)                         \
  X(sf_readf_short)                  \
  X(sf_readf_int)                    \
  X(sf_readf_float)

struct SndfileApi {
// A declarator, which parentheses would break.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define CRATORY_SNDFILE_POINTER(name) decltype(&::name) name = nullptr;
  CRATORY_SNDFILE_FUNCTIONS(CRATORY_SNDFILE_POINTER)
#undef CRATORY_SNDFILE_POINTER

  // False when the library or one of its functions is missing: no sound then.
  bool Load();
};

// The library, loaded once for the process; null where it can't be.
const SndfileApi* Sndfile();

}  // namespace cratory
