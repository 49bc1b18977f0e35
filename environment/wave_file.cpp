#include "environment/wave_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace cratory {

std::size_t PcmFormat::FrameBytes() const {
  std::size_t sample = 1;
  switch (format) {
    case SampleFormat::U8:
    case SampleFormat::ALaw:
    case SampleFormat::ULaw:
      sample = 1;
      break;
    case SampleFormat::S16LE:
      sample = 2;
      break;
    case SampleFormat::S24LE:
      sample = 3;
      break;
    case SampleFormat::S32LE:
    case SampleFormat::F32LE:
      sample = 4;
      break;
  }
  return sample * channels;
}

namespace {

// What a server accepts: more would make it refuse the stream.
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::uint16_t kMaxChannels = 32;

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Owns an open file; closes it with the last sound that reads from it.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }

  // Reads as much as it can of [offset, offset + size); short only at the end
  // of the file or on an error.
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
    auto* out = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    return done;
  }

 private:
  int fd_;
};

// How a file holds its samples.
enum class Coding : std::uint8_t {
  AsPlayed,  // in one of the encodings a server takes
  Doubles,   // 64-bit float, played as 32-bit
  MsAdpcm,   // 4-bit adaptive differences in blocks, played as 16-bit
  ImaAdpcm,
};

// One predictor of a block of MS ADPCM: the weights of the last two samples, in 256ths.
struct Predictor {
  int weight1 = 0;
  int weight2 = 0;
};

// Where a file's samples lie and how they become playable.
struct Layout {
  PcmFormat pcm;  // as played
  Coding coding = Coding::AsPlayed;
  // ADPCM comes in blocks that each start afresh from a header.
  std::uint16_t blockAlign = 0;   // bytes of a block in the file
  std::uint32_t blockFrames = 0;  // frames a whole block gives
  std::vector<Predictor> predictors;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;   // in the file, whole frames or blocks
  std::uint64_t factFrames = 0;  // frames the writer says it wrote; 0 if unknown

  bool Adpcm() const { return coding == Coding::MsAdpcm || coding == Coding::ImaAdpcm; }
  // The smallest piece of the file that can be played on its own.
  std::size_t FileUnitBytes() const {
    if (Adpcm()) return blockAlign;
    return pcm.FrameBytes() * (coding == Coding::Doubles ? 2 : 1);
  }
  std::size_t HeaderBytes() const {
    return std::size_t{coding == Coding::MsAdpcm ? 7u : 4u} * pcm.channels;
  }
  // Frames in a block of the given size; the last block of a file may be cut short.
  std::uint32_t FramesIn(std::size_t bytes) const {
    return bytes >= blockAlign ? blockFrames : FramesHeld(bytes);
  }
  // Frames the given bytes of a block can hold.
  std::uint32_t FramesHeld(std::size_t bytes) const {
    if (bytes < HeaderBytes()) return 0;
    const std::size_t body = bytes - HeaderBytes();
    if (coding == Coding::MsAdpcm) return static_cast<std::uint32_t>(2 + body * 2 / pcm.channels);
    // IMA ADPCM of more than one channel takes turns in groups of 8 samples.
    if (pcm.channels == 1) return static_cast<std::uint32_t>(1 + body * 2);
    return static_cast<std::uint32_t>(1 + body / (std::size_t{4} * pcm.channels) * 8);
  }
  std::uint64_t PlayableBytes() const {
    if (!Adpcm()) return dataBytes / FileUnitBytes() * pcm.FrameBytes();
    std::uint64_t frames = dataBytes / blockAlign * blockFrames + FramesIn(dataBytes % blockAlign);
    if (factFrames > 0) frames = std::min(frames, factFrames);
    return frames * pcm.FrameBytes();
  }
};

// The block layout of an ADPCM format chunk; false if it makes no whole block.
bool ReadAdpcmFormat(const std::uint8_t* fmt, std::size_t size, Layout* layout) {
  const std::uint16_t channels = layout->pcm.channels;
  const std::uint16_t blockAlign = Le16(fmt + 12);
  layout->blockAlign = blockAlign;
  const std::size_t header = layout->HeaderBytes();
  if (blockAlign < header || (layout->coding == Coding::ImaAdpcm && channels > 1 &&
                              (blockAlign - header) % (std::size_t{4} * channels) != 0)) {
    return false;
  }
  layout->blockFrames = layout->FramesHeld(blockAlign);
  // A writer may say its blocks hold fewer frames than they could.
  if (size >= 20 && Le16(fmt + 16) >= 2) {
    const std::uint16_t declared = Le16(fmt + 18);
    if (declared > 0) layout->blockFrames = std::min<std::uint32_t>(layout->blockFrames, declared);
  }
  if (layout->coding == Coding::MsAdpcm) {
    static constexpr Predictor kStandard[] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                              {240, 0}, {460, -208}, {392, -232}};
    layout->predictors.assign(std::begin(kStandard), std::end(kStandard));
    // Files may carry their own table in place of the standard one.
    if (size >= 22 && Le16(fmt + 16) >= 4) {
      const std::size_t count = Le16(fmt + 20);
      if (count > 0 && size >= 22 + count * 4) {
        layout->predictors.clear();
        for (std::size_t i = 0; i < count; ++i) {
          layout->predictors.push_back({static_cast<std::int16_t>(Le16(fmt + 22 + i * 4)),
                                        static_cast<std::int16_t>(Le16(fmt + 24 + i * 4))});
        }
      }
    }
  }
  return layout->blockFrames > 0;
}

// The playable encoding of a format chunk, or nothing for one that can't be played.
bool ReadFormat(const std::uint8_t* fmt, std::size_t size, Layout* layout) {
  if (size < 16) return false;
  std::uint16_t tag = Le16(fmt);
  const std::uint16_t channels = Le16(fmt + 2);
  const std::uint32_t rate = Le32(fmt + 4);
  const std::uint16_t blockAlign = Le16(fmt + 12);
  const std::uint16_t bits = Le16(fmt + 14);
  constexpr std::uint16_t kExtensible = 0xFFFE;
  if (tag == kExtensible) {
    // The sub-format's first two bytes are the plain format's tag.
    if (size < 40) return false;
    tag = Le16(fmt + 24);
  }
  if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > kMaxRate) return false;
  // Samples may sit in wider containers than their bits (20 bits in 3 bytes or 4).
  std::size_t bytes = (bits + 7u) / 8u;
  if (blockAlign % channels == 0 && blockAlign / channels > bytes) bytes = blockAlign / channels;

  PcmFormat& pcm = layout->pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  layout->coding = Coding::AsPlayed;
  constexpr std::uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kULaw = 7,
                          kImaAdpcm = 0x11;
  switch (tag) {
    case kPcm: {
      static constexpr SampleFormat kBySize[] = {SampleFormat::U8, SampleFormat::S16LE,
                                                 SampleFormat::S24LE, SampleFormat::S32LE};
      if (bytes < 1 || bytes > 4) return false;
      pcm.format = kBySize[bytes - 1];
      return true;
    }
    case kFloat:
      if (bytes != 4 && bytes != 8) return false;
      pcm.format = SampleFormat::F32LE;
      if (bytes == 8) layout->coding = Coding::Doubles;
      return true;
    case kALaw:
    case kULaw:
      if (bytes != 1) return false;
      pcm.format = tag == kALaw ? SampleFormat::ALaw : SampleFormat::ULaw;
      return true;
    case kMsAdpcm:
    case kImaAdpcm:
      if (bits != 4) return false;
      pcm.format = SampleFormat::S16LE;
      layout->coding = tag == kMsAdpcm ? Coding::MsAdpcm : Coding::ImaAdpcm;
      return ReadAdpcmFormat(fmt, size, layout);
    default:
      return false;
  }
}

bool ReadFormatChunk(const File& file, std::uint64_t at, std::uint64_t size, Layout* layout) {
  // Room for an MS ADPCM table of predictors; the rest of a longer chunk is not needed.
  std::vector<std::uint8_t> fmt(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1024)));
  return file.ReadAt(at, fmt.data(), fmt.size()) == fmt.size() &&
         ReadFormat(fmt.data(), fmt.size(), layout);
}

// Walks the file's chunks for its format and its samples; the rest is skipped
// without being read, however large.
std::optional<Layout> ReadLayout(const File& file, std::uint64_t fileSize) {
  std::uint8_t riff[12];
  if (file.ReadAt(0, riff, sizeof riff) != sizeof riff) return std::nullopt;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  Layout layout;
  bool format = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> data;
  std::uint64_t at = sizeof riff;
  while (at + 8 <= fileSize && !(format && data)) {
    std::uint8_t head[8];
    if (file.ReadAt(at, head, sizeof head) != sizeof head) return std::nullopt;
    const std::uint64_t size = Le32(head + 4);
    const std::uint64_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0 && !format) {
      if (!ReadFormatChunk(file, body, size, &layout)) return std::nullopt;
      format = true;
    } else if (std::memcmp(head, "fact", 4) == 0 && size >= 4) {
      std::uint8_t frames[4];
      if (file.ReadAt(body, frames, sizeof frames) == sizeof frames)
        layout.factFrames = Le32(frames);
    } else if (std::memcmp(head, "data", 4) == 0 && !data) {
      // A size past the end (a cut file, or a writer that never came back to
      // set it) means: up to the end.
      data.emplace(body, std::min(size, fileSize - body));
    }
    at = body + size + (size & 1);
  }
  if (!format || !data) return std::nullopt;
  // A count of frames matters only where blocks may end in padding.
  if (!layout.Adpcm()) layout.factFrames = 0;
  layout.dataOffset = data->first;
  layout.dataBytes = layout.Adpcm()
                         ? data->second
                         : data->second / layout.FileUnitBytes() * layout.FileUnitBytes();
  return layout;
}

void DoublesToFloats(const std::uint8_t* in, std::size_t samples, std::uint8_t* out) {
  for (std::size_t i = 0; i < samples; ++i) {
    double d;
    std::memcpy(&d, in + i * 8, 8);
    const float f = static_cast<float>(d);
    std::memcpy(out + i * 4, &f, 4);
  }
}

std::int16_t Clamp16(int v) {
  return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

void PutSample(std::uint8_t* out, std::size_t index, int value) {
  const auto v = static_cast<std::uint16_t>(Clamp16(value));
  out[index * 2] = static_cast<std::uint8_t>(v & 0xFF);
  out[index * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::int16_t S16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(Le16(p));
}

// One channel's state while a block of MS ADPCM is decoded.
struct MsChannel {
  Predictor predictor;
  int delta = 0;
  int sample1 = 0;  // the newest sample
  int sample2 = 0;

  int Next(int nibble) {
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                       768, 614, 512, 409, 307, 230, 230, 230};
    const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
    // Wider than int: two products of 16-bit values may not fit in one.
    const std::int64_t weighted =
        std::int64_t{sample1} * predictor.weight1 + std::int64_t{sample2} * predictor.weight2;
    const std::int64_t predicted = (weighted >> 8) + std::int64_t{signedNibble} * delta;
    sample2 = sample1;
    sample1 = static_cast<int>(std::clamp<std::int64_t>(predicted, -32768, 32767));
    // Held below where the next step could overflow; real files never come near.
    constexpr int kMaxDelta = std::numeric_limits<int>::max() / 768;
    delta = std::clamp((kAdapt[nibble] * delta) >> 8, 16, kMaxDelta);
    return sample1;
  }
};

// Decodes up to frames frames of one MS ADPCM block; returns how many it gave.
std::uint32_t DecodeMsBlock(const Layout& layout, std::span<const std::uint8_t> in,
                            std::uint32_t frames, std::uint8_t* out) {
  const std::size_t channels = layout.pcm.channels;
  frames = std::min(frames, layout.FramesIn(in.size()));
  if (frames == 0) return 0;
  std::vector<MsChannel> state(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    const std::size_t index = in[c];
    // An index past the table predicts nothing: the differences alone remain.
    if (index < layout.predictors.size()) state[c].predictor = layout.predictors[index];
    state[c].delta = S16(&in[channels + c * 2]);
    state[c].sample1 = S16(&in[channels * 3 + c * 2]);
    state[c].sample2 = S16(&in[channels * 5 + c * 2]);
  }
  // The header's older sample is the block's first.
  for (std::size_t c = 0; c < channels; ++c) PutSample(out, c, state[c].sample2);
  if (frames > 1) {
    for (std::size_t c = 0; c < channels; ++c) PutSample(out, channels + c, state[c].sample1);
  }
  // Then a nibble a sample, the high one first, the channels taking turns.
  const std::size_t total = frames * channels;
  std::size_t sample = 2 * channels;
  for (std::size_t i = layout.HeaderBytes(); i < in.size() && sample < total; ++i) {
    for (const int nibble : {in[i] >> 4, in[i] & 0x0F}) {
      if (sample == total) break;
      PutSample(out, sample, state[sample % channels].Next(nibble));
      ++sample;
    }
  }
  return frames;
}

// One channel's state while a block of IMA ADPCM is decoded.
struct ImaChannel {
  int sample = 0;
  int stepIndex = 0;

  int Next(int nibble) {
    static constexpr int kSteps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
        25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
        88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
        307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
        1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
        3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
        12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static constexpr int kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    const int step = kSteps[stepIndex];
    int difference = step >> 3;
    if (nibble & 1) difference += step >> 2;
    if (nibble & 2) difference += step >> 1;
    if (nibble & 4) difference += step;
    sample = Clamp16(nibble & 8 ? sample - difference : sample + difference);
    stepIndex = std::clamp(stepIndex + kIndexStep[nibble & 7], 0, 88);
    return sample;
  }
};

// Decodes up to frames frames of one IMA ADPCM block; returns how many it gave.
std::uint32_t DecodeImaBlock(const Layout& layout, std::span<const std::uint8_t> in,
                             std::uint32_t frames, std::uint8_t* out) {
  const std::size_t channels = layout.pcm.channels;
  frames = std::min(frames, layout.FramesIn(in.size()));
  if (frames == 0) return 0;
  std::vector<ImaChannel> state(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    state[c].sample = S16(&in[c * 4]);
    state[c].stepIndex = std::min<int>(in[c * 4 + 2], 88);
    PutSample(out, c, state[c].sample);
  }
  // Each channel in turn gives 8 samples from 4 bytes, the low nibble first.
  const std::uint8_t* body = in.data() + layout.HeaderBytes();
  const std::size_t groups = (frames - 1 + 7) / 8;
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t c = 0; c < channels; ++c) {
      const std::uint8_t* bytes = body + (g * channels + c) * 4;
      for (std::size_t k = 0; k < 8; ++k) {
        const std::size_t frame = 1 + g * 8 + k;
        if (frame >= frames) break;
        const int nibble = k % 2 ? bytes[k / 2] >> 4 : bytes[k / 2] & 0x0F;
        PutSample(out, frame * channels + c, state[c].Next(nibble));
      }
    }
  }
  return frames;
}

// Decodes up to frames frames of one ADPCM block into 16-bit samples; returns
// the bytes it wrote.
std::size_t DecodeBlock(const Layout& layout, std::span<const std::uint8_t> in,
                        std::uint32_t frames, std::uint8_t* out) {
  const std::uint32_t got = layout.coding == Coding::MsAdpcm
                                ? DecodeMsBlock(layout, in, frames, out)
                                : DecodeImaBlock(layout, in, frames, out);
  return std::size_t{got} * layout.pcm.FrameBytes();
}

class KeptSound final : public WaveSound {
 public:
  KeptSound(PcmFormat pcm, std::vector<std::uint8_t> samples)
      : WaveSound(pcm, samples.size()), samples_(std::move(samples)) {}

  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset >= samples_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), samples_.size() - offset);
    std::memcpy(out.data(), samples_.data() + offset, n);
    return n;
  }

 private:
  std::vector<std::uint8_t> samples_;
};

class FileSound final : public WaveSound {
 public:
  FileSound(const Layout& layout, std::shared_ptr<const File> file)
      : WaveSound(layout.pcm, layout.PlayableBytes()), layout_(layout), file_(std::move(file)) {}

  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset >= Bytes()) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Bytes() - offset));
    switch (layout_.coding) {
      case Coding::AsPlayed:
        return file_->ReadAt(layout_.dataOffset + offset, out.data(), n);
      case Coding::Doubles:
        return ReadDoubles(offset, out.first(n));
      case Coding::MsAdpcm:
      case Coding::ImaAdpcm:
        return ReadBlocks(offset, out.first(n));
    }
    return 0;
  }

 private:
  // Whole samples only: offsets and sizes are frame multiples.
  std::size_t ReadDoubles(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::array<std::uint8_t, 8192> in;
    std::size_t done = 0;
    while (done < out.size()) {
      const std::size_t part = std::min(out.size() - done, in.size() / 2);
      const std::size_t got =
          file_->ReadAt(layout_.dataOffset + (offset + done) * 2, in.data(), part * 2);
      DoublesToFloats(in.data(), got / 8, out.data() + done);
      done += got / 8 * 4;
      if (got < part * 2) break;
    }
    return done;
  }

  // Decodes the blocks the wanted bytes lie in, one at a time.
  std::size_t ReadBlocks(std::uint64_t offset, std::span<std::uint8_t> out) const {
    const std::size_t blockBytes = std::size_t{layout_.blockFrames} * layout_.pcm.FrameBytes();
    std::vector<std::uint8_t> in(layout_.blockAlign);
    std::vector<std::uint8_t> decoded(blockBytes);
    std::size_t done = 0;
    while (done < out.size()) {
      const std::uint64_t block = (offset + done) / blockBytes;
      const std::size_t within = static_cast<std::size_t>((offset + done) % blockBytes);
      const std::size_t got =
          file_->ReadAt(layout_.dataOffset + block * layout_.blockAlign, in.data(), in.size());
      const std::size_t made =
          DecodeBlock(layout_, {in.data(), got}, layout_.blockFrames, decoded.data());
      if (made <= within) break;
      const std::size_t part = std::min(made - within, out.size() - done);
      std::memcpy(out.data() + done, decoded.data() + within, part);
      done += part;
    }
    return done;
  }

  Layout layout_;
  std::shared_ptr<const File> file_;
};

std::vector<std::uint8_t> DecodeAll(const Layout& layout, const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(layout.PlayableBytes()));
  const std::size_t frameBytes = layout.pcm.FrameBytes();
  std::size_t made = 0;
  for (std::size_t at = 0; at < raw.size() && made < samples.size(); at += layout.blockAlign) {
    const std::size_t size = std::min<std::size_t>(layout.blockAlign, raw.size() - at);
    const auto frames = static_cast<std::uint32_t>(
        std::min<std::size_t>(layout.blockFrames, (samples.size() - made) / frameBytes));
    made += DecodeBlock(layout, {raw.data() + at, size}, frames, samples.data() + made);
  }
  samples.resize(made);
  return samples;
}

}  // namespace

std::shared_ptr<const WaveSound> OpenWaveFile(const std::string& path, std::uint64_t keptLimit) {
  // Not blocking: a pipe under a cue's name must not hang the player.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  auto file = std::make_shared<const File>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const std::optional<Layout> layout = ReadLayout(*file, static_cast<std::uint64_t>(st.st_size));
  if (!layout) return nullptr;

  const std::uint64_t bytes = layout->PlayableBytes();
  if (bytes > keptLimit) return std::make_shared<FileSound>(*layout, std::move(file));

  std::vector<std::uint8_t> raw(static_cast<std::size_t>(layout->dataBytes));
  const std::size_t got = file->ReadAt(layout->dataOffset, raw.data(), raw.size());
  raw.resize(got);
  switch (layout->coding) {
    case Coding::AsPlayed:
      raw.resize(got / layout->FileUnitBytes() * layout->FileUnitBytes());
      return std::make_shared<KeptSound>(layout->pcm, std::move(raw));
    case Coding::Doubles: {
      raw.resize(got / layout->FileUnitBytes() * layout->FileUnitBytes());
      std::vector<std::uint8_t> floats(raw.size() / 2);
      DoublesToFloats(raw.data(), raw.size() / 8, floats.data());
      return std::make_shared<KeptSound>(layout->pcm, std::move(floats));
    }
    case Coding::MsAdpcm:
    case Coding::ImaAdpcm:
      return std::make_shared<KeptSound>(layout->pcm, DecodeAll(*layout, raw));
  }
  return nullptr;
}

std::shared_ptr<const WaveSound> WaveCache::Get(const std::string& path) {
  auto entry = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.path == path; });
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (entry != entries_.end()) entries_.erase(entry);
    return nullptr;
  }
  const std::int64_t mtimeNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
  const std::int64_t ctimeNs = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
  if (entry != entries_.end() && entry->dev == st.st_dev && entry->ino == st.st_ino &&
      entry->size == st.st_size && entry->mtimeNs == mtimeNs && entry->ctimeNs == ctimeNs) {
    return entry->sound;
  }
  if (entry == entries_.end()) entry = entries_.insert(entries_.end(), Entry{});
  entry->path = path;
  entry->dev = st.st_dev;
  entry->ino = st.st_ino;
  entry->size = st.st_size;
  entry->mtimeNs = mtimeNs;
  entry->ctimeNs = ctimeNs;
  // An unplayable file is remembered too, so it is not read again until it changes.
  entry->sound = OpenWaveFile(path);
  return entry->sound;
}

}  // namespace cratory
