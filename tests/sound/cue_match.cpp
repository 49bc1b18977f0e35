// Finds cues in a recording of the sound output by their waveform, and checks
// what a player would have heard. Every time comes from the recording itself:
// when the test process happened to run plays no part.
//
//   cue_match whole RECORDING CUE
//       CUE is heard once, from its first sample to its last, and nothing else.
//   cue_match cut RECORDING FIRST SECOND
//       FIRST is heard from its start until SECOND begins, none of it after
//       that, and SECOND is heard whole: one sound at a time, the newest wins.
//   cue_match beep RECORDING FIRST BEEP
//       As cut, for a BEEP that comes out of another output, through the same
//       server: starting it, the server may mix up to 5 ms more of FIRST,
//       which it had already mixed and FIRST's output had then stopped,
//       under BEEP's start.
//   cue_match prompt RECORDING FIRST NEXT COUNT
//       FIRST, then NEXT COUNT times (2 or more), were asked for at equal
//       spacing: all are heard, in that order, and FIRST as promptly as the
//       others: it leads the first NEXT by more than half the time by which
//       one NEXT leads the next (the median of those).
//
// Exit status: 0 it holds, 1 it does not (the reason on stdout), 2 bad input,
// 3 the recording cannot tell (SECOND began before FIRST could be heard, or
// after FIRST had already ended), so the caller should record again.
//
// The backend may resample and scale a cue, so the cue's samples are carried
// to the recording's rate, both signals are band-limited the same way, the
// cue's onset is found by cross-correlation to a fraction of a sample and its
// level by least squares. What is left after taking the cue away must be
// quiet, 5 ms at a time.
//
// A busy machine may stall the output: the sound server then plays silence
// until samples arrive again, and may skip up to as many samples as it filled
// with silence. That is a hitch in timing, not a fault in what the game plays,
// so each stretch of exact silence inside the sound is taken out, and the cue
// is aligned afresh after it, at most that many samples further on.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Sound {
  double rate = 0;
  std::vector<double> samples;  // mono, full scale 1.0
};

struct BadInput {
  std::string what;
};

uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A RIFF wave file of 16-bit integer or 32-bit float samples, any number of
// channels, which are averaged.
Sound ReadWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput{path + ": cannot be opened"};
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
    throw BadInput{path + ": not a wave file"};
  int format = 0, channels = 0, bits = 0;
  Sound s;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const unsigned char* chunk = b.data() + pos;
    size_t size = Le(chunk + 4, 4);
    size_t body = pos + 8;
    // A recorder stopped by a signal may leave the data size unset or too big.
    size_t avail = std::min(size, b.size() - body);
    if (!std::memcmp(chunk, "fmt ", 4) && avail >= 16) {
      format = static_cast<int>(Le(chunk + 8, 2));
      channels = static_cast<int>(Le(chunk + 10, 2));
      s.rate = Le(chunk + 12, 4);
      bits = static_cast<int>(Le(chunk + 22, 2));
      if (format == 0xFFFE && avail >= 26) format = static_cast<int>(Le(chunk + 32, 2));
    } else if (!std::memcmp(chunk, "data", 4)) {
      if (channels <= 0 || s.rate <= 0) throw BadInput{path + ": data before format"};
      const unsigned char* d = chunk + 8;
      int width = bits / 8;
      if (!(format == 1 && bits == 16) && !(format == 3 && bits == 32))
        throw BadInput{path + ": only 16-bit integer and 32-bit float samples are read"};
      size_t frames = avail / (static_cast<size_t>(width) * channels);
      s.samples.resize(frames);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
          uint32_t u = Le(d + width * (f * channels + c), width);
          if (format == 1) {
            sum += static_cast<int16_t>(u) / 32768.0;
          } else {
            float v;
            std::memcpy(&v, &u, 4);
            sum += v;
          }
        }
        s.samples[f] = sum / channels;
      }
      return s;
    }
    pos = body + size + (size & 1);
  }
  throw BadInput{path + ": no sound data"};
}

// The band both signals are compared in. Below it every decent resampler is
// flat; above it they differ, and a fraction of a sample of misalignment
// would show as a difference.
constexpr double kBandHz = 5000;
constexpr double kKernelSeconds = 0.0016;  // half-width of the filter kernel

double KernelAt(double t) {  // low-pass impulse response at time t, seconds
  if (std::abs(t) >= kKernelSeconds) return 0;
  double x = 2 * kBandHz * t;
  double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  double w = 0.42 + 0.5 * std::cos(std::numbers::pi * t / kKernelSeconds) +
             0.08 * std::cos(2 * std::numbers::pi * t / kKernelSeconds);  // Blackman
  return 2 * kBandHz * sinc * w;
}

// The same from a fine table: the kernel is smooth, and working it out afresh
// for every tap made the analysis slow.
double Kernel(double t) {
  constexpr int kSteps = 1 << 14;
  static const std::vector<double> table = [] {
    std::vector<double> v(kSteps + 2);
    for (int i = 0; i <= kSteps + 1; ++i) v[i] = KernelAt(kKernelSeconds * i / kSteps);
    return v;
  }();
  double pos = std::abs(t) / kKernelSeconds * kSteps;
  if (pos >= kSteps) return 0;
  int i = static_cast<int>(pos);
  double f = pos - i;
  return table[i] * (1 - f) + table[i + 1] * f;
}

// The band-limited signal s sampled at `rate`, the first output sample at time
// `start` (seconds of s's own time), `count` samples.
std::vector<double> Filtered(const std::vector<double>& s, double sRate, double rate, double start,
                             size_t count) {
  std::vector<double> out(count);
  double dt = 1 / sRate;
  for (size_t n = 0; n < count; ++n) {
    double t = start + n / rate;
    long first = std::max(0L, static_cast<long>(std::ceil((t - kKernelSeconds) * sRate)));
    long last = std::min(static_cast<long>(s.size()) - 1,
                         static_cast<long>(std::floor((t + kKernelSeconds) * sRate)));
    double sum = 0;
    for (long m = first; m <= last; ++m) sum += s[m] * Kernel(t - m * dt);
    out[n] = sum * dt;
  }
  return out;
}

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
    std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
  if (inverse)
    for (auto& v : a) v /= static_cast<double>(n);
}

// Normalised cross-correlation of `ref` with `x` at every start in x.
std::vector<double> Scores(const std::vector<double>& x, const std::vector<double>& ref) {
  size_t n = 1;
  while (n < x.size() + ref.size()) n <<= 1;
  std::vector<std::complex<double>> fx(n), fr(n);
  std::copy(x.begin(), x.end(), fx.begin());
  std::copy(ref.begin(), ref.end(), fr.begin());
  Fft(fx, false);
  Fft(fr, false);
  for (size_t i = 0; i < n; ++i) fx[i] *= std::conj(fr[i]);
  Fft(fx, true);
  std::vector<double> prefix(x.size() + 1, 0);
  for (size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + x[i] * x[i];
  double rr = 0;
  for (double v : ref) rr += v * v;
  std::vector<double> score(x.size(), 0);
  for (size_t lag = 0; lag < x.size(); ++lag) {
    double ex = prefix[std::min(lag + ref.size(), x.size())] - prefix[lag];
    if (ex > 0 && rr > 0) score[lag] = fx[lag].real() / std::sqrt(rr * ex);
  }
  return score;
}

// The fraction of a sample by which the peak of `score` at `at` lies off it.
double Fraction(const std::vector<double>& score, long at) {
  if (at <= 0 || at + 1 >= static_cast<long>(score.size())) return 0;
  double a = score[static_cast<size_t>(at - 1)], b = score[static_cast<size_t>(at)],
         c = score[static_cast<size_t>(at + 1)];
  double d = a - 2 * b + c;
  return d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0;
}

// Where `ref` fits `x` best by normalised cross-correlation, for a start in
// [lo, hi): the start in samples, with a parabolic fraction, and the score.
struct Fit {
  double start = 0;
  double score = -1;
};
Fit Locate(const std::vector<double>& x, const std::vector<double>& ref, long lo, long hi) {
  std::vector<double> score = Scores(x, ref);
  Fit best;
  long at = -1;
  for (long lag = std::max(lo, 0L); lag < std::min(hi, static_cast<long>(x.size())); ++lag) {
    if (score[static_cast<size_t>(lag)] > best.score) {
      best.score = score[static_cast<size_t>(lag)];
      at = lag;
    }
  }
  if (at >= 0) best.start = static_cast<double>(at) + Fraction(score, at);
  return best;
}

constexpr double kBlockSeconds = 0.005;
// Below this level (about -60 dBFS in the compared band) a block counts as
// silence: neither the quietest end of a cue nor the rounding of the
// recording is taken as sound.
constexpr double kSilentRms = 0.001;
// A stall is at least this many samples of exact silence. A cue's own zero
// crossings are shorter; one of its rare short pauses taken for a stall does
// no harm, as the alignment after a stall may also go back a little.
constexpr long kShortestStall = 4;
constexpr double kStallSlackSeconds = 0.0004;
// Without a stall the output was seen to skip up to a millisecond.
constexpr double kSeamlessSkipSeconds = 0.003;
// Skips without a stall add up to no more than this in a recording.
constexpr double kAlignWindowSeconds = 0.025;
// What skipping a sample without a stall costs the alignment, as a share of
// the cue's mean energy per sample.
constexpr double kSkipCost = 0.5;

std::string Fmt(const char* f, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

// How a difference found is worded: `ratio` is what is left over the cue's
// energy there.
std::string Left(double ratio) {
  if (ratio > 100) return " (something is heard there where the cue is all but silent)";
  return Fmt(" (what is left is %.2f of its energy)", ratio);
}

enum Verdict { kHolds = 0, kFails = 1, kCannotTell = 3 };

int Say(Verdict v, const std::string& text) {
  std::printf("%s: %s\n", v == kHolds ? "OK" : v == kFails ? "FAIL" : "CANNOT TELL", text.c_str());
  return v;
}

class Recording {
 public:
  // A cue as it lies in the recording. `ref` is the cue band-limited on the
  // recording's grid, from `margin` samples before its start (the band limit
  // spreads each edge that far) to as many after its end. `at[u]` is where
  // the cue's sample 0 falls for the samples of unit u: stalls and skips
  // move it from unit to unit.
  struct Cue {
    std::string name;
    long len = 0;
    std::vector<double> ref;
    std::vector<long> at;
    size_t first = 0;  // the unit in which it is first heard
    double gain = 0;
    double score = 0;
  };

  // Silence inside the sound is taken for stalls of the output and taken out,
  // unless the cues were asked with silence between them.
  explicit Recording(const Sound& rec, bool stallsTakenOut = true) : rate_(rec.rate) {
    block_ = static_cast<long>(kBlockSeconds * rate_);
    margin_ = static_cast<long>(std::ceil(kKernelSeconds * rate_)) + 1;
    const auto& v = rec.samples;
    long n = static_cast<long>(v.size());
    long first = 0, last = n;
    while (first < n && v[first] == 0) ++first;
    while (last > first && v[last - 1] == 0) --last;
    std::vector<double> closed(v.begin(), v.begin() + first);
    std::vector<std::pair<long, long>> seams;  // where, how much silence
    for (long i = first; i < last;) {
      long run = i;
      while (run < last && v[run] == 0) ++run;
      if (stallsTakenOut && run - i >= kShortestStall)
        seams.emplace_back(static_cast<long>(closed.size()), run - i);
      else
        closed.insert(closed.end(), v.begin() + i, v.begin() + run);
      i = run;
      while (i < last && v[i] != 0) closed.push_back(v[i++]);
    }
    firstSound_ = first;
    lastSound_ = static_cast<long>(closed.size());
    closed.insert(closed.end(), v.begin() + last, v.end());
    x_ = Filtered(closed, rate_, rate_, 0, closed.size());
    care_.assign(x_.size(), 1);
    long stalled = 0;
    for (auto [at, gap] : seams) {
      stalled += gap;
      for (long i = at - margin_; i < at + margin_; ++i)
        if (i >= 0 && i < Size()) care_[i] = 0;
    }
    if (stalled)
      std::printf("the output stalled %zu times (%.1f ms of silence in all): taken out\n",
                  seams.size(), Ms(static_cast<double>(stalled)));
    // Units: 5 ms blocks, also cut where a stall was taken out.
    size_t s = 0;
    for (long t = 0; t < Size();) {
      long next = std::min(Size(), (t / block_ + 1) * block_);
      long gap = 0;
      if (s < seams.size() && seams[s].first <= t) gap = seams[s++].second;
      if (s < seams.size() && seams[s].first < next) next = seams[s].first;
      starts_.push_back(t);
      gaps_.push_back(gap);
      t = next;
    }
  }

  // Locates the cue that the recording's first sound belongs to and aligns
  // it up to `until`. Nothing when too little is heard before `until`.
  std::optional<Cue> FindFirst(const Sound& cue, const std::string& name, long until) const {
    long len = Length(cue);
    std::vector<double> probe = Band(cue, std::min(len, static_cast<long>(0.05 * rate_)), 0);
    // Most often the cue's start is heard as it is: its first sound is the
    // recording's first, which fixes the onset to a few samples (the output's
    // resampling may blur the very start).
    long silentStart = 0;
    while (silentStart < static_cast<long>(cue.samples.size()) &&
           cue.samples[static_cast<size_t>(silentStart)] == 0)
      ++silentStart;
    long guess = firstSound_ - static_cast<long>(std::lround(silentStart / cue.rate * rate_));
    long span = std::min(static_cast<long>(0.02 * rate_), until - firstSound_);
    if (span < static_cast<long>(0.005 * rate_)) return std::nullopt;
    // Up to the first stall, if there is one soon: the cue goes on shifted
    // after it.
    for (size_t u = Unit(firstSound_) + 1; u < starts_.size() && starts_[u] < firstSound_ + span;
         ++u)
      if (gaps_[u] && starts_[u] - margin_ - firstSound_ >= static_cast<long>(0.001 * rate_)) {
        span = starts_[u] - margin_ - firstSound_;
        break;
      }
    std::vector<double> scores;
    for (long d = -8; d <= 8; ++d) {
      double xr = 0, rr = 0, xx = 0;
      for (long t = std::max(0L, guess + d - margin_); t < firstSound_ + span; ++t) {
        long i = t - (guess + d) + margin_;
        if (!care_[t] || i >= static_cast<long>(probe.size())) continue;
        xr += x_[t] * probe[static_cast<size_t>(i)];
        rr += probe[static_cast<size_t>(i)] * probe[static_cast<size_t>(i)];
        xx += x_[t] * x_[t];
      }
      scores.push_back(rr > 0 && xx > 0 ? xr / std::sqrt(rr * xx) : 0);
    }
    long best = std::max_element(scores.begin(), scores.end()) - scores.begin();
    double onset, score;
    long reach = 4;
    if (scores[static_cast<size_t>(best)] > 0.95) {
      onset = static_cast<double>(guess + best - 8) + Fraction(scores, best);
      score = scores[static_cast<size_t>(best)];
    } else {
      // A stall took the start: what is heard first is found within the
      // cue's first 50 ms.
      long from = firstSound_ + margin_;
      long to = std::min(until, from + static_cast<long>(0.02 * rate_));
      std::vector<double> seg(x_.begin() + from, x_.begin() + to);
      Fit f = Locate(probe, seg, 0, static_cast<long>(probe.size()));
      onset = static_cast<double>(from) - (f.start - static_cast<double>(margin_));
      score = f.score;
      reach = static_cast<long>(0.005 * rate_);  // a tone fits itself a period on
    }
    Cue c = Make(cue, name, onset, score);
    long center = static_cast<long>(std::floor(onset));
    double gain = Level(c, center);
    Align(c, Unit(std::max(0L, center - reach - margin_)), center, reach, until, gain);
    return c;
  }

  // Locates a cue that begins within `reach` samples of `near`, and aligns
  // it to the end.
  Cue FindNear(const Sound& cue, const std::string& name, long near, long reach) const {
    Cue c = Make(cue, name, static_cast<double>(near), 0);
    // Its level is not known before it is aligned; full scale to start with
    // keeps it from being put where it would stand over another sound.
    Align(c, Unit(std::max(0L, near - reach - margin_)), near, reach, Size(), 1.0);
    return c;
  }

  // Where cue `c`, as aligned, stops being what is heard: the start of the
  // first 5 ms from `from` on that it no longer fits, or where it ends.
  long FitsUntil(const Cue& c, long from) const {
    for (long g = std::max(from, 0L) / block_; g * block_ < Size(); ++g) {
      long b0 = std::max(from, g * block_), b1 = std::min((g + 1) * block_, Size());
      if (Into(c, b0) >= c.len) return b0;
      double xr = 0, rr = 0, xx = 0;
      long n = 0;
      for (long t = b0; t < b1; ++t) {
        if (!care_[t]) continue;
        double r = Ref(c, t);
        xr += x_[t] * r;
        rr += r * r;
        xx += x_[t] * x_[t];
        ++n;
      }
      bool cueHeard = rr * c.gain * c.gain > Floor(n), somethingHeard = xx > Floor(n);
      if (cueHeard != somethingHeard) return b0;
      if (cueHeard && xr / std::sqrt(rr * xx) < 0.8) return b0;
    }
    return Size();
  }

  // From `from` on, `c` follows `leader` through the stalls: both come out
  // of the same output, so a stall moves both alike. (Not through the few
  // samples the leader's alignment skips elsewhere: with another sound
  // mixed under it, those may be the other sound's doing.)
  void Follow(Cue& c, const Cue& leader, long from) const {
    for (size_t u = Unit(std::max(from, 0L)) + 1; u < starts_.size(); ++u)
      c.at[u] = c.at[u - 1] + (gaps_[u] ? leader.at[u] - leader.at[u - 1] : 0);
  }

  // How far into the cue recording sample t is.
  long Into(const Cue& c, long t) const { return t - c.at[Unit(std::clamp(t, 0L, Size() - 1))]; }
  // The scaled cue's value expected at recording sample t.
  double Want(const Cue& c, long t) const { return c.gain * Ref(c, t); }
  // Where the cue's first sample is heard, and where its last ends.
  long Onset(const Cue& c) const { return std::max(c.at[c.first], starts_[c.first]); }
  long End(const Cue& c) const {
    for (size_t u = starts_.size(); u-- > c.first;)
      if (c.at[u] < UnitEnd(u)) return std::min(c.at[u] + c.len, UnitEnd(u));
    return c.at.back() + c.len;
  }

  // How much of the cue's start, or of its end, that would be audible lies
  // before the first sound in the recording or after its last. A stall there
  // looks like the silence around it, so it can't be told from a dropped
  // start or end: the caller records again.
  long LostHead(const Cue& c) const {
    long h = Into(c, firstSound_);
    return Audible(c, 0, h) ? h : 0;
  }
  long LostTail(const Cue& c) const {
    long e = Into(c, lastSound_ - 1) + 1;
    return Audible(c, e, c.len) ? c.len - e : 0;
  }
  long FirstHeard() const { return firstSound_; }
  long LastHeard() const { return lastSound_; }

  // Least-squares level of the cue over recording samples [from, to).
  void SetGain(Cue& c, long from, long to) const {
    double xr = 0, rr = 0;
    for (long t = std::max(from, 0L); t < std::min(to, Size()); ++t) {
      if (!care_[t]) continue;
      double r = Ref(c, t);
      xr += x_[t] * r;
      rr += r * r;
    }
    c.gain = rr > 0 ? xr / rr : 0;
  }

  // Compares the recording with the scaled cue over [from, to), unit by
  // unit. The first sample of the first unit where what is left is more
  // than a tenth of the cue's energy there, or -1. A unit in which the
  // output skipped may fit the alignment before it up to some sample and
  // the one after it from there.
  long FirstMismatch(const Cue& c, long from, long to, double* ratio) {
    worst_ = 0;
    for (size_t u = Unit(std::max(from, 0L)); u < starts_.size() && starts_[u] < to; ++u) {
      long b0 = std::max(from, starts_[u]), b1 = std::min(to, UnitEnd(u));
      double sig = 0, res = 0;
      long n = 0;
      for (long t = b0; t < b1; ++t) {
        if (!care_[t]) continue;
        double want = Want(c, t);
        sig += want * want;
        res += (x_[t] - want) * (x_[t] - want);
        ++n;
      }
      double limit = 0.1 * sig + Floor(n);
      if (res > limit) res = std::min(res, SplitResidual(c, u, b0, b1));
      worst_ = std::max(worst_, res / limit);
      if (res > limit) {
        *ratio = sig > 0 ? res / sig : INFINITY;
        return b0;
      }
    }
    return -1;
  }
  // How near the last comparison came to failing: 1 is the limit.
  double Worst() const { return worst_; }

  // The first 5 ms of [from, to) with anything to hear in it, or -1.
  long FirstSound(long from, long to) const {
    from = std::max(from, 0L);
    to = std::min(to, Size());
    for (long b = from; b < to; b += block_) {
      double e = 0;
      long n = 0;
      for (long t = b; t < std::min(to, b + block_); ++t)
        if (care_[t]) e += x_[t] * x_[t], ++n;
      if (e > Floor(n)) return b;
    }
    return -1;
  }

  double Sample(long t) const { return t >= 0 && t < Size() && care_[t] ? x_[t] : 0; }
  bool Cares(long t) const { return t >= 0 && t < Size() && care_[t]; }
  double Ms(double samples) const { return 1000 * samples / rate_; }
  long Size() const { return static_cast<long>(x_.size()); }
  long Block() const { return block_; }
  long Margin() const { return margin_; }
  double Rate() const { return rate_; }
  static double Floor(long n) { return kSilentRms * kSilentRms * static_cast<double>(n); }

 private:
  size_t Unit(long t) const {
    return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), t) -
                               starts_.begin() - 1);
  }
  long UnitEnd(size_t u) const { return u + 1 < starts_.size() ? starts_[u + 1] : Size(); }
  double RefAt(const Cue& c, long i) const {
    return i >= 0 && i < static_cast<long>(c.ref.size()) ? c.ref[static_cast<size_t>(i)] : 0;
  }
  double Ref(const Cue& c, long t) const { return RefAt(c, Into(c, t) + margin_); }

  long Length(const Sound& cue) const {
    return static_cast<long>(std::ceil(static_cast<double>(cue.samples.size()) / cue.rate * rate_));
  }
  // The cue band-limited on the recording's grid, `margin` samples before its
  // start to as many after its end, shifted by `shift` samples.
  std::vector<double> Band(const Sound& cue, long len, double shift) const {
    return Filtered(cue.samples, cue.rate, rate_, (shift - static_cast<double>(margin_)) / rate_,
                    static_cast<size_t>(len + 2 * margin_));
  }
  // The cue with its sample 0 at `onset` (the fraction of a sample is kept in
  // its band-limited copy), not yet aligned.
  Cue Make(const Sound& cue, const std::string& name, double onset, double score) const {
    Cue c;
    c.name = name;
    c.len = Length(cue);
    c.score = score;
    long whole = static_cast<long>(std::floor(onset));
    c.ref = Band(cue, c.len, static_cast<double>(whole) - onset);
    c.at.assign(starts_.size(), whole);
    return c;
  }
  // A first guess at the cue's level, with its sample 0 at `onset` all along.
  double Level(const Cue& c, long onset) const {
    double xr = 0, rr = 0;
    for (long t = std::max(0L, onset - margin_); t < std::min(Size(), onset + c.len); ++t) {
      if (!care_[t]) continue;
      double r = RefAt(c, t - onset + margin_);
      xr += x_[t] * r;
      rr += r * r;
    }
    return rr > 0 ? std::max(xr / rr, 0.05) : 1;
  }
  // Whether cue samples [from, to) would be heard plainly, above -48 dB: the
  // first and last samples of a cue fade in and out below that.
  bool Audible(const Cue& c, long from, long to) const {
    double e = 0;
    for (long i = std::max(from, 0L); i < std::min(to, c.len); ++i)
      e += c.gain * RefAt(c, i + margin_) * c.gain * RefAt(c, i + margin_);
    return to > from && e > 16 * Floor(to - from);
  }
  bool AudibleIn(const Cue& c, size_t u) const {
    double rr = 0;
    for (long t = starts_[u]; t < UnitEnd(u); ++t)
      rr += RefAt(c, t - c.at[u] + margin_) * RefAt(c, t - c.at[u] + margin_);
    return rr > Floor(UnitEnd(u) - starts_[u]);
  }

  // How well the cue at `gain`, its sample 0 at `onset`, explains unit u
  // before `until`: the least-squares error it takes away.
  double Explains(const Cue& c, size_t u, long onset, long until, double gain) const {
    double xr = 0, rr = 0;
    for (long t = starts_[u]; t < std::min(UnitEnd(u), until); ++t) {
      if (!care_[t]) continue;
      double r = RefAt(c, t - onset + margin_);
      xr += x_[t] * r;
      rr += r * r;
    }
    return 2 * gain * xr - gain * gain * rr;
  }

  // The residual of unit u when its start follows the unit before and its
  // end the unit after, split where that fits best.
  double SplitResidual(const Cue& c, size_t u, long b0, long b1) const {
    if (u == 0 || u + 1 >= starts_.size()) return INFINITY;
    long before = c.at[u - 1], after = c.at[u + 1];
    std::vector<double> e1, e2;  // residual of each sample under each alignment
    for (long t = b0; t < b1; ++t) {
      double w1 = care_[t] ? x_[t] - c.gain * RefAt(c, t - before + margin_) : 0;
      double w2 = care_[t] ? x_[t] - c.gain * RefAt(c, t - after + margin_) : 0;
      e1.push_back(w1 * w1);
      e2.push_back(w2 * w2);
    }
    double left = 0, right = std::accumulate(e2.begin(), e2.end(), 0.0), best = right;
    for (size_t i = 0; i < e1.size(); ++i) {
      left += e1[i];
      right -= e2[i];
      best = std::min(best, left + right);
    }
    return best;
  }

  // Aligns the cue unit by unit from unit u0, where its onset lies within
  // `reach` of `center`, up to `until`. From one unit to the next the output
  // may skip ahead: after a stall by up to the silence it filled in (a
  // little more: the server works in periods of its own), elsewhere by a few
  // ms; it never goes back but for a few samples (one of the cue's own short
  // pauses taken for a stall). Each sample skipped outside a stall costs a
  // little, so a steady tone, which fits itself a period on, is not hopped
  // along; of all such alignments the one that explains the most of the
  // recording is taken. Then again with the level that alignment gives.
  void Align(Cue& c, size_t u0, long center, long reach, long until, double gain) const {
    for (int pass = 0; pass < 2; ++pass) {
      AlignOnce(c, u0, center, reach, until, gain);
      double xr = 0, rr = 0;
      for (long t = 0; t < std::min(until, Size()); ++t) {
        if (!care_[t]) continue;
        double r = Ref(c, t);
        xr += x_[t] * r;
        rr += r * r;
      }
      if (rr > 0) gain = std::max(xr / rr, 0.05);
    }
    c.gain = gain;
  }

  void AlignOnce(Cue& c, size_t u0, long center, long reach, long until, double gain) const {
    long slack = static_cast<long>(kStallSlackSeconds * rate_);
    long seamless = static_cast<long>(kSeamlessSkipSeconds * rate_);
    long window = static_cast<long>(kAlignWindowSeconds * rate_);
    double energy = 0;
    for (double r : c.ref) energy += r * r;
    double perSample = kSkipCost * gain * gain * energy / static_cast<double>(c.ref.size());
    struct Step {
      long lo;
      std::vector<double> total;
      std::vector<long> from;
    };
    std::vector<Step> steps;
    long stalled = 0;
    size_t u = u0;
    for (; u < starts_.size() && starts_[u] < until; ++u) {
      Step s;
      if (u == u0) {
        s.lo = center - reach;
        s.total.assign(static_cast<size_t>(2 * reach + 1), 0);
        s.from.assign(s.total.size(), 0);
      } else {
        const Step& p = steps.back();
        long back = gaps_[u] ? std::min(gaps_[u], kShortestStall + 4) : kShortestStall + 4;
        long ahead = gaps_[u] ? gaps_[u] + slack : seamless;
        // In all, the output skips a little: the range of onsets grows with
        // the stalls' silence and by a few ms more, and goes back hardly.
        stalled += gaps_[u];
        long plo = p.lo, phi = p.lo + static_cast<long>(p.total.size()) - 1;
        s.lo = std::max(plo - ahead, center - reach - stalled - window);
        long hi = std::min(phi + back, center + reach + 4 * (kShortestStall + 4));
        hi = std::max(hi, s.lo);
        s.total.assign(static_cast<size_t>(hi - s.lo + 1), -INFINITY);
        s.from.assign(s.total.size(), 0);
        for (long q = plo; q <= phi; ++q) {
          double base = p.total[static_cast<size_t>(q - p.lo)];
          if (!std::isfinite(base)) continue;
          for (long o = std::max(q - ahead, s.lo); o <= std::min(q + back, hi); ++o) {
            double cost = gaps_[u] ? 0 : perSample * static_cast<double>(std::abs(q - o));
            double v = base - cost;
            size_t k = static_cast<size_t>(o - s.lo);
            if (v > s.total[k]) {
              s.total[k] = v;
              s.from[k] = q;
            }
          }
        }
      }
      for (size_t k = 0; k < s.total.size(); ++k)
        if (std::isfinite(s.total[k]))
          s.total[k] += Explains(c, u, s.lo + static_cast<long>(k), until, gain);
      steps.push_back(std::move(s));
      // Past the cue's end, whatever the alignment: stop.
      long bestNow = steps.back().lo +
                     (std::max_element(steps.back().total.begin(), steps.back().total.end()) -
                      steps.back().total.begin());
      if (starts_[u] > bestNow + c.len + margin_ + window) {
        ++u;
        break;
      }
    }
    size_t last = u0 + steps.size() - 1;
    const Step& end = steps.back();
    long o = end.lo + (std::max_element(end.total.begin(), end.total.end()) - end.total.begin());
    for (size_t k = steps.size(); k-- > 0;) {
      c.at[u0 + k] = o;
      if (k > 0) o = steps[k].from[static_cast<size_t>(o - steps[k].lo)];
    }
    for (size_t k = last + 1; k < starts_.size(); ++k) c.at[k] = c.at[last];
    // Before u0 the cue has not begun.
    for (size_t k = 0; k < u0; ++k) c.at[k] = std::max(c.at[u0], UnitEnd(k));
    // It is first heard in the first unit where some of it is audible: a few
    // samples of its quiet start before a stall say nothing.
    c.first = u0;
    while (c.first < last && !AudibleIn(c, c.first)) ++c.first;
  }

  double rate_;
  long block_, margin_;
  std::vector<double> x_;     // band-limited, stalls taken out
  std::vector<char> care_;    // 0 where a stall was taken out: the band limit blurs it
  std::vector<long> starts_;  // first sample of each unit
  std::vector<long> gaps_;    // silence taken out just before each unit
  long firstSound_ = 0;       // the first sample that is not exact silence
  long lastSound_ = 0;        // one past the last
  double worst_ = 0;
};

// A start or an end lost next to silence: record again. -1 when none is.
int Edges(const Recording& rec, const Recording::Cue& c, bool head, bool tail) {
  const char* where = "first";
  long lost = head ? rec.LostHead(c) : 0;
  if (!lost && tail) {
    where = "last";
    lost = rec.LostTail(c);
  }
  if (!lost) return -1;
  return Say(kCannotTell, std::string("the ") + where +
                              Fmt(" %.1f ms of ", rec.Ms(static_cast<double>(lost))) + c.name +
                              " are not heard: lost in a stall of the output, or dropped");
}

// Compares the recording with cue c over [from, to): first away from the
// silence around the sound, where a difference is a fault; then at the
// sound's first (`head`) or last (`tail`) edge, where what is missing may have
// been lost in a stall; then all of it. `fail` words a difference. -1 when
// all of it matches.
int Heard(Recording& rec, const Recording::Cue& c, long from, long to, bool head, bool tail,
          const std::function<int(long, double)>& fail, double* worst) {
  long m = rec.Margin();
  double ratio = 0;
  long bad = rec.FirstMismatch(c, head ? std::max(from, rec.FirstHeard() + m) : from,
                               tail ? std::min(to, rec.LastHeard() - m) : to, &ratio);
  if (bad >= 0) return fail(bad, ratio);
  *worst = rec.Worst();
  if (int r = Edges(rec, c, head, tail); r >= 0) return r;
  bad = rec.FirstMismatch(c, from, to, &ratio);
  if (bad >= 0) return fail(bad, ratio);
  *worst = std::max(*worst, rec.Worst());
  return -1;
}

// Words a difference found part way through cue c, for Heard.
std::function<int(long, double)> NotWhole(Recording& rec, const Recording::Cue& c,
                                          const std::string& name) {
  return [&rec, &c, name](long bad, double ratio) {
    return Say(kFails, name +
                           Fmt(" is not heard whole: %.1f ms into its %.1f ms the recording "
                               "differs from it",
                               rec.Ms(static_cast<double>(rec.Into(c, bad))),
                               rec.Ms(static_cast<double>(c.len))) +
                           Left(ratio));
  };
}

int Whole(const Sound& sound, const Sound& cueSound, const std::string& name) {
  Recording rec(sound);
  long m = rec.Margin();
  auto found = rec.FindFirst(cueSound, name, rec.Size());
  if (!found) return Say(kFails, name + " is not heard");
  auto& c = *found;
  long onset = rec.Onset(c), end = rec.End(c);
  rec.SetGain(c, std::max(onset - m, rec.FirstHeard() + m), std::min(end + m, rec.LastHeard() - m));
  std::printf("%s: starts at %.1f ms, level %.3f, match %.3f\n", name.c_str(),
              rec.Ms(static_cast<double>(onset)), c.gain, c.score);
  if (c.gain < 0.05) return Say(kFails, name + " is not heard");
  double worst = 0;
  if (int r = Heard(rec, c, onset - m, end + m, true, true, NotWhole(rec, c, name), &worst);
      r >= 0) {
    return r;
  }
  long early = rec.FirstSound(0, onset - m);
  if (early >= 0)
    return Say(kFails, name + Fmt(": something is heard %.1f ms before it starts",
                                  rec.Ms(static_cast<double>(onset - early))));
  long late = rec.FirstSound(end + m, rec.Size());
  if (late >= 0)
    return Say(kFails, name + Fmt(": something is heard %.1f ms after it ends",
                                  rec.Ms(static_cast<double>(late - end))));
  return Say(kHolds, name + Fmt(" is heard whole (%.1f ms), once, and nothing else; the closest "
                                "5 ms came to %.2f of the limit",
                                rec.Ms(static_cast<double>(c.len)), worst));
}

// `overlap` seconds of the first may still be heard under the start of the
// second: 0 when both come out of one output.
int Cut(const Sound& sound, const Sound& firstSound, const std::string& firstName,
        const Sound& secondSound, const std::string& secondName, double overlap = 0) {
  Recording rec(sound);
  long m = rec.Margin();
  long block = rec.Block();
  // The first sound heard is the first cue. Where it stops fitting, the
  // second begins (or the first has ended), to within 5 ms.
  auto lead = rec.FindFirst(firstSound, firstName, rec.Size());
  if (!lead) return Say(kCannotTell, "nothing of " + firstName + " could be heard");
  rec.SetGain(*lead, rec.FirstHeard() + m, rec.FirstHeard() + m + block);
  long near = rec.FitsUntil(*lead, rec.Onset(*lead));
  auto b = rec.FindNear(secondSound, secondName, near, 2 * (block + m));
  long onsetB = rec.Onset(b);
  // The first is heard only until the second begins, and the band limit
  // blurs `m` samples either side of that: locate the first by what is heard
  // of it before the blur.
  auto found = rec.FindFirst(firstSound, firstName, onsetB - m);
  if (!found)
    return Say(kCannotTell, secondName + " began before " + firstName + " could be heard");
  auto& a = *found;
  long onsetA = rec.Onset(a);
  rec.Follow(a, b, onsetB);
  long heard = rec.Into(a, onsetB - 1) + 1;  // samples of the first cue heard
  rec.SetGain(a, std::max(onsetA - m, rec.FirstHeard() + m), onsetB - m);
  const long after = onsetB + m + static_cast<long>(overlap * rec.Rate());
  rec.SetGain(b, after, std::min(rec.End(b) + m, rec.LastHeard() - m));
  std::printf("%s: starts at %.1f ms, level %.3f; %s: starts at %.1f ms, level %.3f, match %.3f\n",
              firstName.c_str(), rec.Ms(static_cast<double>(onsetA)), a.gain, secondName.c_str(),
              rec.Ms(static_cast<double>(onsetB)), b.gain, b.score);
  if (a.gain < 0.05) return Say(kFails, firstName + " is not heard");
  if (b.gain < 0.05) return Say(kFails, secondName + " is not heard");
  if (a.len - heard < m + block)
    return Say(kCannotTell, secondName + " began only after " + firstName + " had ended");

  // Up to the second's onset the first plays as it is.
  double worstA = 0, worstB = 0;
  auto breaksOff = [&](long bad, double ratio) {
    return Say(kFails, firstName +
                           Fmt(" breaks off %.1f ms in, though the next cue began only %.1f ms in",
                               rec.Ms(static_cast<double>(rec.Into(a, bad))),
                               rec.Ms(static_cast<double>(heard))) +
                           Left(ratio));
  };
  if (int r = Heard(rec, a, onsetA - m, onsetB - m, true, false, breaksOff, &worstA); r >= 0)
    return r;
  long early = rec.FirstSound(0, onsetA - m);
  if (early >= 0)
    return Say(kFails, Fmt("something is heard %.1f ms before the first cue",
                           rec.Ms(static_cast<double>(onsetA - early))));

  // From the onset on, what is left after taking the second cue away must hold
  // none of the rest of the first. Its share is found by projecting onto that
  // rest, all of it and 5 ms at a time: the second cue is no more like the
  // first one's rest than any other sound is.
  double num = 0, den = 0;
  long lastHeard = -1;  // end of the last 5 ms in which the first is heard
  long stop = std::min(rec.End(b), rec.Size());
  for (long i = after; i < stop && rec.Into(a, i) < a.len; i += block) {
    double bn = 0, bd = 0, bb = 0;
    long e = std::min(stop, i + block), n = 0;
    for (long t = i; t < e; ++t) {
      if (!rec.Cares(t)) continue;
      double left = rec.Sample(t) - rec.Want(b, t);
      double firstHere = rec.Want(a, t);
      bn += left * firstHere;
      bd += firstHere * firstHere;
      bb += rec.Want(b, t) * rec.Want(b, t);
      ++n;
    }
    num += bn;
    den += bd;
    // 5 ms at a time only where the first would stand out against the
    // second: where it would be far quieter, chance alone moves the share.
    if (bd > 16 * Recording::Floor(n) && bd > 0.25 * bb && bn > 0.5 * bd) lastHeard = e;
  }
  double share = den > 0 ? num / den : 0;
  std::printf("%s after %s began: %.3f of its level\n", firstName.c_str(), secondName.c_str(),
              share);
  if (share > 0.1 || lastHeard >= 0)
    return Say(kFails, firstName + Fmt(" is still heard %.1f ms after the next cue began (%.2f "
                                       "of its level over its rest): the sounds are mixed, not "
                                       "one at a time",
                                       rec.Ms(static_cast<double>(std::max(lastHeard - onsetB, m))),
                                       share));

  if (int r =
          Heard(rec, b, after, rec.End(b) + m, false, true, NotWhole(rec, b, secondName), &worstB);
      r >= 0)
    return r;
  long end = rec.End(b);
  long late = rec.FirstSound(end + m, rec.Size());
  if (late >= 0)
    return Say(kFails, Fmt("something is heard %.1f ms after the last cue ends",
                           rec.Ms(static_cast<double>(late - end))));
  return Say(kHolds,
             firstName + Fmt(" heard for %.1f ms, then ", rec.Ms(static_cast<double>(heard))) +
                 secondName + " whole, with none of " + firstName + " under it" +
                 Fmt("; the closest 5 ms came to %.2f and %.2f of the limit", worstA, worstB));
}

int Prompt(const Sound& sound, const Sound& firstSound, const std::string& firstName,
           const Sound& nextSound, const std::string& nextName, int count) {
  // The cues are apart, with silence between them: that silence is no stall.
  Recording rec(sound, false);
  long m = rec.Margin();
  auto first = rec.FindFirst(firstSound, firstName, rec.Size());
  // Where the first sound heard does not begin as FIRST does, FIRST was lost
  // and a later cue is heard first.
  if (!first || first->score < 0.9)
    return Say(kFails, "the first sound heard is not " + firstName + ": it was lost");
  rec.SetGain(*first, rec.FirstHeard() + m, rec.FirstHeard() + m + rec.Block());
  if (first->gain < 0.05) return Say(kFails, firstName + " is not heard");
  std::vector<long> onsets{rec.Onset(*first)};
  // The first NEXT begins where FIRST stops being what is heard (cut off
  // when it came late, or ended); each later one after the one before ends.
  long from = rec.FitsUntil(*first, onsets.back());
  for (int k = 0; k < count; ++k) {
    long at = rec.FirstSound(from, rec.Size());
    if (at < 0) return Say(kFails, nextName + Fmt(" is heard only %.0f times of %.0f", k, count));
    Recording::Cue c = rec.FindNear(nextSound, nextName, at, 2 * (rec.Block() + m));
    if (c.gain < 0.05) return Say(kFails, nextName + " is not heard");
    onsets.push_back(rec.Onset(c));
    from = rec.End(c);
  }
  std::vector<double> leads;
  for (size_t k = 2; k < onsets.size(); ++k)
    leads.push_back(rec.Ms(static_cast<double>(onsets[k] - onsets[k - 1])));
  std::sort(leads.begin(), leads.end());
  double median = leads.size() % 2 ? leads[leads.size() / 2]
                                   : (leads[leads.size() / 2 - 1] + leads[leads.size() / 2]) / 2;
  double lead = rec.Ms(static_cast<double>(onsets[1] - onsets[0]));
  std::printf(
      "%s starts at %.1f ms and leads the first %s by %.1f ms; one %s leads the next by "
      "%.1f ms (median of %zu)\n",
      firstName.c_str(), rec.Ms(static_cast<double>(onsets[0])), nextName.c_str(), lead,
      nextName.c_str(), median, leads.size());
  if (lead <= median / 2)
    return Say(kFails,
               firstName + Fmt(" came about %.0f ms late against the others", median - lead));
  return Say(kHolds, firstName + " came as promptly as the others");
}

std::string Name(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "whole" && argc == 4)
      return Whole(ReadWave(argv[2]), ReadWave(argv[3]), Name(argv[3]));
    if (mode == "cut" && argc == 5)
      return Cut(ReadWave(argv[2]), ReadWave(argv[3]), Name(argv[3]), ReadWave(argv[4]),
                 Name(argv[4]));
    if (mode == "beep" && argc == 5)
      return Cut(ReadWave(argv[2]), ReadWave(argv[3]), Name(argv[3]), ReadWave(argv[4]),
                 Name(argv[4]), kBlockSeconds);
    if (mode == "prompt" && argc == 6 && std::atoi(argv[5]) >= 2)
      return Prompt(ReadWave(argv[2]), ReadWave(argv[3]), Name(argv[3]), ReadWave(argv[4]),
                    Name(argv[4]), std::atoi(argv[5]));
  } catch (const BadInput& e) {
    std::fprintf(stderr, "cue_match: %s\n", e.what.c_str());
    return 2;
  }
  std::fprintf(stderr,
               "usage: cue_match whole RECORDING CUE\n"
               "       cue_match cut RECORDING FIRST SECOND\n"
               "       cue_match beep RECORDING FIRST BEEP\n"
               "       cue_match prompt RECORDING FIRST NEXT COUNT\n");
  return 2;
}
