// The sound cues, synthesised from sine, square and noise sources under
// envelopes. Every cue is scaled to a fixed peak below full scale and faded in
// and out over a few milliseconds so it starts and stops without a click.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/assets/assets.h"

namespace cratory::assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;

using Wave = std::vector<double>;

Wave Silence(double seconds) {
  return Wave(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0);
}
double TimeOf(std::size_t i) {
  return static_cast<double>(i) / kRate;
}

// White noise from a fixed-seed generator, so the files never change.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;  // 2^52: [-1, 1)
  }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// A one-pole low-pass with its corner at hz.
class LowPass {
 public:
  double Step(double in, double hz) {
    const double k = 1 - std::exp(-2 * kPi * hz / kRate);
    out_ += k * (in - out_);
    return out_;
  }

 private:
  double out_ = 0;
};

// Two one-pole stages: a steeper slope, for noise that should sound muffled.
class LowPass2 {
 public:
  double Step(double in, double hz) { return b_.Step(a_.Step(in, hz), hz); }

 private:
  LowPass a_, b_;
};

// A tone whose pitch may glide: the phase is accumulated sample by sample.
class Oscillator {
 public:
  double Step(double hz) {
    const double v = phase_;
    phase_ += 2 * kPi * hz / kRate;
    if (phase_ > 2 * kPi) phase_ -= 2 * kPi;
    return v;
  }

 private:
  double phase_ = 0;
};

// Exponential glide from a to b over the length.
double Glide(double a, double b, double t, double length) {
  return a * std::pow(b / a, std::clamp(t / length, 0.0, 1.0));
}

// Raised-cosine fades at both ends, then scaling to the wanted peak.
std::vector<std::int16_t> Finish(Wave w, double peak, double fadeIn = 0.003,
                                 double fadeOut = 0.012) {
  const std::size_t in = static_cast<std::size_t>(fadeIn * kRate);
  const std::size_t out = static_cast<std::size_t>(fadeOut * kRate);
  for (std::size_t i = 0; i < w.size(); ++i) {
    double g = 1;
    if (i < in) g *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(in));
    const std::size_t left = w.size() - 1 - i;
    if (left < out)
      g *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(left) / static_cast<double>(out));
    w[i] *= g;
  }
  double most = 0;
  for (double v : w) most = std::max(most, std::abs(v));
  if (most <= 0) throw std::logic_error("a silent sound");
  std::vector<std::int16_t> pcm;
  pcm.reserve(w.size());
  for (double v : w) pcm.push_back(static_cast<std::int16_t>(std::lround(v / most * peak * 32767)));
  return pcm;
}

// A soft footstep: a short muffled tap with a little low body.
std::vector<std::int16_t> Move() {
  Wave w = Silence(0.07);
  Noise noise;
  LowPass2 lp;
  Oscillator body;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double t = TimeOf(i);
    const double tap = lp.Step(noise.Next(), 700) * std::exp(-t / 0.012);
    const double thump = std::sin(body.Step(Glide(190, 120, t, 0.05))) * std::exp(-t / 0.018);
    w[i] = 3 * tap + 0.5 * thump;
  }
  return Finish(std::move(w), 0.45);
}

// A refused key: a short, low, dull buzz.
std::vector<std::int16_t> NoMove() {
  Wave w = Silence(0.16);
  Oscillator tone;
  LowPass lp;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double t = TimeOf(i);
    const double square = std::tanh(3 * std::sin(tone.Step(Glide(110, 84, t, 0.16))));
    const double env = std::min(1.0, t / 0.006) * std::exp(-t / 0.07);
    w[i] = lp.Step(square, 700) * env;
  }
  return Finish(std::move(w), 0.45);
}

// Pushing a box: a heavy thump under a grainy scrape.
std::vector<std::int16_t> PushBox() {
  Wave w = Silence(0.22);
  Noise noise;
  LowPass2 lp1, lp2;
  LowPass lpLow;
  Oscillator thud;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double t = TimeOf(i);
    // Band-limited noise (a difference of two low-passes), juddering at 45 Hz.
    const double n = noise.Next();
    const double band = lp1.Step(n, 1800) - lp2.Step(n, 350);
    const double judder = 0.55 + 0.45 * std::sin(2 * kPi * 45 * t);
    const double scrape = band * judder * std::min(1.0, t / 0.02) * std::exp(-t / 0.09);
    const double low = std::sin(thud.Step(Glide(95, 48, t, 0.12))) * std::exp(-t / 0.05);
    w[i] = 3 * scrape + 1.1 * low + 0.3 * lpLow.Step(n, 150) * std::exp(-t / 0.03);
  }
  return Finish(std::move(w), 0.6);
}

// A solved level: a rising major arpeggio with a bright bell-like tone.
std::vector<std::int16_t> Over() {
  Wave w = Silence(0.44);
  const double notes[] = {523.25, 659.26, 783.99, 1046.50};
  for (int n = 0; n < 4; ++n) {
    const double start = 0.075 * n;
    const double decay = n == 3 ? 0.11 : 0.06;
    for (std::size_t i = static_cast<std::size_t>(start * kRate); i < w.size(); ++i) {
      const double t = TimeOf(i) - start;
      const double f = notes[n];
      const double tone = std::sin(2 * kPi * f * t) + 0.35 * std::sin(4 * kPi * f * t) +
                          0.12 * std::sin(6 * kPi * f * t);
      w[i] += tone * std::min(1.0, t / 0.004) * std::exp(-t / decay);
    }
  }
  return Finish(std::move(w), 0.55, 0.003, 0.03);
}

// An undo: a quick falling blip.
std::vector<std::int16_t> BackBox() {
  Wave w = Silence(0.12);
  Oscillator tone;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double t = TimeOf(i);
    const double p = tone.Step(Glide(900, 380, t, 0.12));
    w[i] = (std::sin(p) + 0.18 * std::sin(3 * p)) * std::exp(-t / 0.07);
  }
  return Finish(std::move(w), 0.42);
}

// A restart: a quick rising sweep with a breath of noise.
std::vector<std::int16_t> Retry() {
  Wave w = Silence(0.2);
  Oscillator tone;
  Noise noise;
  LowPass2 lp;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double t = TimeOf(i);
    const double f = Glide(300, 1300, t, 0.2);
    const double p = tone.Step(f);
    const double env = std::sin(kPi * std::min(t / 0.2, 1.0));
    const double whoosh = 1.5 * lp.Step(noise.Next(), f * 2);
    w[i] = (std::sin(p) + 0.2 * std::sin(2 * p) + 0.6 * whoosh) * env;
  }
  return Finish(std::move(w), 0.42);
}

void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

}  // namespace

Named<std::vector<std::int16_t>> Sounds() {
  return {
      {"move", Move()}, {"nomove", NoMove()},   {"pushbox", PushBox()},
      {"over", Over()}, {"backbox", BackBox()}, {"retry", Retry()},
  };
}

std::string WaveFile(const std::vector<std::int16_t>& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string s;
  s += "RIFF";
  PutU32(s, 36 + dataBytes);
  s += "WAVEfmt ";
  PutU32(s, 16);
  PutU16(s, 1);  // PCM
  PutU16(s, 1);  // mono
  PutU32(s, kSampleRate);
  PutU32(s, kSampleRate * 2);
  PutU16(s, 2);
  PutU16(s, 16);
  s += "data";
  PutU32(s, dataBytes);
  for (std::int16_t v : samples) PutU16(s, static_cast<std::uint16_t>(v));
  return s;
}

}  // namespace cratory::assets
