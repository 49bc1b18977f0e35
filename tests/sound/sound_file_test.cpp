#include "environment/sound/sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cratory {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
void PutChunk(Bytes& b, const char* id, const Bytes& body, std::uint32_t size) {
  b.insert(b.end(), id, id + 4);
  Put32(b, size);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
}

struct Format {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
  std::uint16_t blockAlign = 0;  // 0: channels * bytes of bits
  bool extensible = false;
};

Bytes FmtBody(const Format& f) {
  const std::uint16_t align = f.blockAlign ? f.blockAlign : f.channels * ((f.bits + 7) / 8);
  Bytes b;
  Put16(b, f.extensible ? 0xFFFE : f.tag);
  Put16(b, f.channels);
  Put32(b, f.rate);
  Put32(b, f.rate * align);
  Put16(b, align);
  Put16(b, f.bits);
  if (f.extensible) {
    Put16(b, 22);
    Put16(b, f.bits);
    Put32(b, 0);  // channel mask
    Put16(b, f.tag);
    const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), rest, rest + 14);
  }
  return b;
}

// A wave file: RIFF header, then the given chunks in order.
Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, static_cast<std::uint32_t>(body.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b;
  PutChunk(b, id, body, static_cast<std::uint32_t>(body.size()));
  return b;
}

Bytes Wave(const Format& f, const Bytes& data) {
  return Riff({Chunk("fmt ", FmtBody(f)), Chunk("data", data)});
}

Bytes Counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

Bytes ReadAll(const DecodedSound& sound) {
  Bytes out(static_cast<std::size_t>(sound.Bytes()) + 16);
  // In uneven pieces, as a server asks for them.
  const std::size_t frame = sound.Pcm().FrameBytes();
  std::size_t done = 0;
  for (std::size_t piece = frame; done < out.size(); piece = (piece * 3 + frame) / frame * frame) {
    const std::size_t got =
        sound.Read(done, {out.data() + done, std::min(piece, out.size() - done)});
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return out;
}

class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wave_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

Bytes Le16s(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (const std::int16_t s : samples) Put16(b, static_cast<std::uint16_t>(s));
  return b;
}

Bytes AsStored(const Bytes& b) {
  return b;
}
// Unsigned 8-bit samples as 16-bit ones: the same steps, centred on 0.
Bytes U8To16(const Bytes& b) {
  Bytes out;
  for (const std::uint8_t v : b) Put16(out, static_cast<std::uint16_t>((v - 128) * 256));
  return out;
}
// 24-bit samples as the top three bytes of 32-bit ones.
Bytes S24To32(const Bytes& b) {
  Bytes out;
  for (std::size_t i = 0; i + 3 <= b.size(); i += 3)
    out.insert(out.end(), {0, b[i], b[i + 1], b[i + 2]});
  return out;
}

// Every encoding plays without losing a bit, whether kept in memory or read
// from the file as it plays: samples the server takes as they are byte for
// byte, the others widened.
TEST_F(SoundFileTest, PlaysEachEncodingWithoutLoss) {
  struct Case {
    const char* name;
    Format format;
    SampleFormat expect;
    Bytes (*played)(const Bytes&);
  };
  const Case cases[] = {
      {"u8 mono", {.tag = 1, .channels = 1, .bits = 8}, SampleFormat::S16LE, U8To16},
      {"s16 stereo",
       {.tag = 1, .channels = 2, .rate = 44100, .bits = 16},
       SampleFormat::S16LE,
       AsStored},
      {"s24", {.tag = 1, .channels = 2, .bits = 24}, SampleFormat::S32LE, S24To32},
      {"20 bits in 3 bytes",
       {.tag = 1, .channels = 1, .bits = 20, .blockAlign = 3},
       SampleFormat::S32LE,
       S24To32},
      {"s32", {.tag = 1, .channels = 1, .bits = 32}, SampleFormat::S32LE, AsStored},
      {"float", {.tag = 3, .channels = 2, .bits = 32}, SampleFormat::F32LE, AsStored},
      {"extensible s16",
       {.tag = 1, .channels = 6, .rate = 48000, .bits = 16, .extensible = true},
       SampleFormat::S16LE,
       AsStored},
  };
  for (const Case& c : cases) {
    const Bytes data = Counting(12 * 6 * 4);  // whole frames for every case
    const std::string path = Write("f.wav", Wave(c.format, data));
    for (std::uint64_t keptLimit : {kKeptSoundLimit, std::uint64_t{0}}) {
      SCOPED_TRACE(std::string(c.name) + (keptLimit ? ", kept" : ", from the file"));
      const auto sound = OpenSoundFile(path, keptLimit);
      ASSERT_TRUE(sound);
      EXPECT_EQ(sound->Pcm().format, c.expect);
      EXPECT_EQ(sound->Pcm().channels, c.format.channels);
      EXPECT_EQ(sound->Pcm().rate, c.format.rate);
      EXPECT_EQ(ReadAll(*sound), c.played(data));
    }
  }
}

// A-law and mu-law play as the 16-bit samples their codes stand for.
TEST_F(SoundFileTest, CompandedCodesPlayAsTheirSamples) {
  struct Case {
    const char* name;
    std::uint16_t tag;
    Bytes codes;
    std::vector<std::int16_t> samples;
  };
  const Case cases[] = {
      {"a-law", 6, {0xD5, 0x55, 0xAA, 0x2A, 0x80, 0x00}, {8, -8, 32256, -32256, 5504, -5504}},
      {"mu-law", 7, {0xFF, 0x7F, 0x80, 0x00, 0xF0, 0x70}, {0, 0, 32124, -32124, 120, -120}},
  };
  for (const Case& c : cases) {
    const std::string path =
        Write("g711.wav", Wave({.tag = c.tag, .channels = 1, .bits = 8}, c.codes));
    for (std::uint64_t keptLimit : {kKeptSoundLimit, std::uint64_t{0}}) {
      SCOPED_TRACE(std::string(c.name) + (keptLimit ? ", kept" : ", from the file"));
      const auto sound = OpenSoundFile(path, keptLimit);
      ASSERT_TRUE(sound);
      EXPECT_EQ(sound->Pcm().format, SampleFormat::S16LE);
      EXPECT_EQ(ReadAll(*sound), Le16s(c.samples));
    }
  }
}

TEST_F(SoundFileTest, DoublesBecomeFloats) {
  const std::vector<double> samples = {0.0, 0.5, -0.25, 1.0, -1.0, 0.125};
  Bytes data(samples.size() * 8);
  std::memcpy(data.data(), samples.data(), data.size());
  const std::string path = Write("d.wav", Wave({.tag = 3, .channels = 2, .bits = 64}, data));
  for (std::uint64_t keptLimit : {kKeptSoundLimit, std::uint64_t{0}}) {
    const auto sound = OpenSoundFile(path, keptLimit);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Pcm().format, SampleFormat::F32LE);
    const Bytes out = ReadAll(*sound);
    ASSERT_EQ(out.size(), samples.size() * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      float f;
      std::memcpy(&f, out.data() + i * 4, 4);
      EXPECT_EQ(f, static_cast<float>(samples[i]));
    }
  }
}

// Files as writers leave them: other chunks around, odd sizes padded, a data
// size that overshoots a cut file, a partial last frame.
TEST_F(SoundFileTest, FindsTheSamplesAmongOtherChunks) {
  const Format stereo16{.channels = 2};
  const Bytes data = Counting(400);
  const Bytes odd = Counting(5);
  {
    const std::string path =
        Write("list.wav", Riff({Chunk("LIST", odd), Chunk("fmt ", FmtBody(stereo16)),
                                Chunk("fact", odd), Chunk("data", data), Chunk("LIST", odd)}));
    const auto sound = OpenSoundFile(path);
    ASSERT_TRUE(sound);
    EXPECT_EQ(ReadAll(*sound), data);
  }
  {
    // The data chunk claims more than the file holds, and 2 bytes past the last whole frame.
    Bytes cut;
    PutChunk(cut, "data", Counting(402), 1000000);
    const std::string path = Write("cut.wav", Riff({Chunk("fmt ", FmtBody(stereo16)), cut}));
    for (std::uint64_t keptLimit : {kKeptSoundLimit, std::uint64_t{0}}) {
      const auto sound = OpenSoundFile(path, keptLimit);
      ASSERT_TRUE(sound);
      EXPECT_EQ(ReadAll(*sound), Counting(400));
    }
  }
  {
    const std::string path = Write("empty.wav", Wave(stereo16, {}));
    const auto sound = OpenSoundFile(path);
    ASSERT_TRUE(sound);  // plays nothing, which is no failure
    EXPECT_EQ(sound->Bytes(), 0u);
  }
}

// An ADPCM wave file: a format chunk with the block size, the frames a block
// holds and, for MS ADPCM, a table of predictors; a fact chunk with the number
// of frames when given (not 0); the blocks one after another.
Bytes AdpcmWave(std::uint16_t tag, std::uint16_t channels, std::uint16_t blockAlign,
                std::uint16_t blockFrames, const Bytes& blocks, std::uint32_t factFrames = 0,
                const std::vector<std::pair<std::int16_t, std::int16_t>>& predictors = {
                    {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}) {
  Bytes fmt = FmtBody(
      {.tag = tag, .channels = channels, .rate = 8000, .bits = 4, .blockAlign = blockAlign});
  const bool ms = tag == 2;
  Put16(fmt, static_cast<std::uint16_t>(ms ? 4 + predictors.size() * 4 : 2));
  Put16(fmt, blockFrames);
  if (ms) {
    Put16(fmt, static_cast<std::uint16_t>(predictors.size()));
    for (const auto& [first, second] : predictors) {
      Put16(fmt, static_cast<std::uint16_t>(first));
      Put16(fmt, static_cast<std::uint16_t>(second));
    }
  }
  std::vector<Bytes> chunks = {Chunk("fmt ", fmt)};
  if (factFrames) {
    Bytes fact;
    Put32(fact, factFrames);
    chunks.push_back(Chunk("fact", fact));
  }
  chunks.push_back(Chunk("data", blocks));
  return Riff(chunks);
}

// Blocks of each kind, mono and stereo, against the samples another decoder
// makes of the same blocks; the header's samples and the order of the nibbles
// and channels all show in them.
TEST_F(SoundFileTest, DecodesAdpcmTo16Bits) {
  // IMA ADPCM, mono: a header (sample, step index, 0), then 4 bytes, 8 samples.
  const Bytes imaMono = {0xE8, 0x03, 20, 0, 0x07, 0x9C, 0x3F, 0xA1,   // 1000, index 20
                         0x30, 0xF8, 40, 0, 0x70, 0x0F, 0x88, 0x24};  // -2000, index 40
  const std::vector<std::int16_t> imaMonoSamples = {1000,  1093,  1106,  997,   954,   755,
                                                    955,   1033,  915,   -2000, -1958, -1384,
                                                    -2617, -2441, -2601, -2746, -1554, -753};
  // IMA ADPCM, stereo: both headers, then 4 bytes of the left channel, 4 of the right.
  const Bytes imaStereo = {0xF4, 0x01, 10,   0,    0x44, 0xFD, 30,   0,
                           0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  // MS ADPCM, mono: predictor, delta, newer sample, older sample, then a nibble
  // a sample, the high one first.
  const Bytes msMono = {1, 100, 0, 0x2C, 0x01, 0xC8, 0x00, 0x17, 0xF9, 0x80, 0x3C};
  const std::vector<std::int16_t> msMonoSamples = {200,  300,   500,   1323,  1933,
                                                   1206, -3185, -7576, -8265, -13386};
  // MS ADPCM, stereo: each field for both channels in turn; blocks of 14
  // frames, the fewest the decoder takes for two channels.
  const Bytes msStereo = {3,    5,    50,   0,    0x90, 0x01, 0x18, 0xFC, 0xD0,
                          0x07, 0x7C, 0xFC, 0xC4, 0x09, 0x1F, 0x72, 0xE3, 0x8C,
                          0x45, 0xB6, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  struct Case {
    const char* name;
    Bytes file;
    std::uint16_t channels;
    std::vector<std::int16_t> samples;  // the first the file plays
    std::size_t frames = 0;             // all it plays, when more than those
  };
  const Case cases[] = {
      {"IMA mono", AdpcmWave(0x11, 1, 8, 9, imaMono), 1, imaMonoSamples},
      {"IMA stereo",
       AdpcmWave(0x11, 2, 16, 9, imaStereo),
       2,
       {500, -700, 511, -781, 517, -824, 535, -944, 550, -1057, 577, -1248, 618, -1535, 613, -1497,
        689, -2018}},
      {"MS mono", AdpcmWave(2, 1, 11, 10, msMono), 1, msMonoSamples},
      {"MS stereo",
       AdpcmWave(2, 2, 26, 14, msStereo),
       2,
       {-900,  2500,  -1000, 2000,  -925,  1162,   -636,   1180,  -919, 2142,
        -1601, 1734,  -303,  3105,  -2318, 7482,   -1275,  13129, -81,  21476,
        1795,  32767, 6184,  22420, -6562, -29106, -23331, -32768}},
      // A last block cut short plays what it holds, and then the rest of the
      // block as the decoder fills it: the file's length in blocks.
      {"IMA mono, cut short",
       AdpcmWave(0x11, 1, 8, 9,
                 [&] {
                   Bytes b = imaMono;
                   b.insert(b.end(), imaMono.begin(), imaMono.begin() + 6);
                   return b;
                 }()),
       1,
       [&] {
         auto v = imaMonoSamples;
         v.insert(v.end(), imaMonoSamples.begin(), imaMonoSamples.begin() + 5);
         return v;
       }(),
       27},
      // The writer's count of frames is not applied: the last block plays
      // whole, its padding too (at most a block, a few milliseconds).
      {"MS mono, frames counted", AdpcmWave(2, 1, 11, 10, msMono, 7), 1, msMonoSamples},
  };
  for (const Case& c : cases) {
    const std::string path = Write("adpcm.wav", c.file);
    for (std::uint64_t keptLimit : {kKeptSoundLimit, std::uint64_t{0}}) {
      SCOPED_TRACE(std::string(c.name) + (keptLimit ? ", kept" : ", from the file"));
      const auto sound = OpenSoundFile(path, keptLimit);
      ASSERT_TRUE(sound);
      EXPECT_EQ(sound->Pcm().format, SampleFormat::S16LE);
      EXPECT_EQ(sound->Pcm().channels, c.channels);
      EXPECT_EQ(sound->Pcm().rate, 8000u);
      const Bytes out = ReadAll(*sound);
      const Bytes expected = Le16s(c.samples);
      ASSERT_EQ(out.size(), c.frames ? c.frames * c.channels * 2 : expected.size());
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                expected);
    }
  }
  // A table of predictors of the file's own is not used: predictor 0 is the
  // standard table's (256, 0) whatever the file says, as other decoders
  // read it too. (Writers put the standard table first, as the format asks.)
  Bytes ownTable = msMono;
  ownTable[0] = 0;
  const auto own =
      OpenSoundFile(Write("own.wav", AdpcmWave(2, 1, 11, 10, ownTable, 0, {{512, -256}, {0, 0}})));
  ASSERT_TRUE(own);
  EXPECT_EQ(ReadAll(*own), Le16s({200, 300, 400, 1023, 810, -527, -4191, -4191, -489, -4921}));
}

// The largest differences, again and again, grow the step of MS ADPCM
// without bound; it is held where it can't overflow, and the samples stay
// at the ends of their range.
TEST_F(SoundFileTest, AdpcmStepsStayInRange) {
  Bytes block = {0, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F};  // delta and both samples 32767
  block.resize(7 + 200, 0x77);                            // +7 times the step, every nibble
  const auto sound = OpenSoundFile(Write("loud.wav", AdpcmWave(2, 1, 207, 402, block)));
  ASSERT_TRUE(sound);
  const Bytes out = ReadAll(*sound);
  ASSERT_EQ(out.size(), 402u * 2);
  EXPECT_EQ(Bytes(out.end() - 2, out.end()), Le16s({32767}));
}

TEST_F(SoundFileTest, RefusesWhatItCannotPlay) {
  const Bytes data = Counting(64);
  Bytes notWave = Wave({}, data);
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  const std::pair<const char*, Bytes> cases[] = {
      {"empty file", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
      {"not wave", notWave},
      {"no format", Riff({Chunk("data", data)})},
      {"no samples", Riff({Chunk("fmt ", FmtBody({}))})},
      {"format cut short", Riff({Chunk("fmt ", Bytes(10, 1)), Chunk("data", data)})},
      {"IMA ADPCM, blocks too small for a header", Wave({.tag = 0x11, .bits = 4}, data)},
      {"IMA ADPCM, stereo blocks of half groups",
       Wave({.tag = 0x11, .channels = 2, .bits = 4, .blockAlign = 12}, data)},
      {"MS ADPCM of 8 bits", Wave({.tag = 2, .bits = 8, .blockAlign = 64}, data)},
      {"mp3 inside", Wave({.tag = 0x55, .bits = 0}, data)},
      {"no channels", Wave({.channels = 0}, data)},
      {"rate too high", Wave({.rate = 1000000}, data)},
      {"64-bit integers", Wave({.bits = 64}, data)},
      {"float of 16 bits", Wave({.tag = 3, .bits = 16}, data)},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_FALSE(OpenSoundFile(Write("bad.wav", bytes))) << name;
  }
  EXPECT_FALSE(OpenSoundFile((dir_ / "missing.wav").string()));
  EXPECT_FALSE(OpenSoundFile(dir_.string()));
  // A pipe under a cue's name is refused at once; nothing waits for a writer.
  const std::string fifo = (dir_ / "fifo.wav").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(OpenSoundFile(fifo));
}

TEST_F(SoundFileTest, CacheKeepsASoundUntilItsFileChanges) {
  SoundCache cache;
  const std::string path = Write("cue.wav", Wave({}, Counting(100)));
  const auto first = cache.Get(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.Get(path), first);  // the same sound, not read again

  // Other samples of the same length, put in place as tools do: noticed.
  fs::rename(Write("new.wav", Wave({}, Bytes(100, 9))), path);
  const auto second = cache.Get(path);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadAll(*second), Bytes(100, 9));
  EXPECT_EQ(ReadAll(*first), Counting(100));  // a sound still playing is left whole

  // Rewritten in place as a file that can't be played, removed, and put back.
  Write("cue.wav", Bytes{'n', 'o'});
  EXPECT_FALSE(cache.Get(path));
  fs::remove(path);
  EXPECT_FALSE(cache.Get(path));
  Write("cue.wav", Wave({}, Counting(50)));
  const auto back = cache.Get(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(ReadAll(*back), Counting(50));
}

}  // namespace
}  // namespace cratory
