#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cratory {

// Sample encodings a sound server takes as they are.
enum class SampleFormat : std::uint8_t { U8, S16LE, S24LE, S32LE, F32LE, ALaw, ULaw };

struct PcmFormat {
  SampleFormat format = SampleFormat::S16LE;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;

  std::size_t FrameBytes() const;
  bool operator==(const PcmFormat&) const = default;
};

// A wave file's sound, ready to be played: the samples in one of the encodings
// above. Small sounds are kept in memory; a long one is read from its file as
// it plays, so a file of any size costs little memory and no waiting.
class WaveSound {
 public:
  virtual ~WaveSound() = default;
  const PcmFormat& Pcm() const { return pcm_; }
  // Size of the playable samples in bytes, a whole number of frames.
  std::uint64_t Bytes() const { return bytes_; }
  // Copies the samples from offset on into out; returns how many bytes it
  // copied, fewer than asked only at the end or when the file can't be read.
  virtual std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

 protected:
  WaveSound(PcmFormat pcm, std::uint64_t bytes) : pcm_(pcm), bytes_(bytes) {}

 private:
  PcmFormat pcm_;
  std::uint64_t bytes_;
};

// Larger sounds are played from their files instead of being kept.
inline constexpr std::uint64_t kKeptSoundLimit = 2u << 20;

// Reads a wave file: PCM of 8 to 32 bits, 32- or 64-bit float, A-law and
// mu-law, also in the extensible layout, and MS and IMA ADPCM, which play as
// 16-bit PCM. Anything else, or a file that isn't a readable wave file, gives
// null.
std::shared_ptr<const WaveSound> OpenWaveFile(const std::string& path,
                                              std::uint64_t keptLimit = kKeptSoundLimit);

// Sounds by path, each read once and kept while its file stays the same (same
// file, size and change times), so playing a cue again costs one stat.
class WaveCache {
 public:
  // Null for a missing or unplayable file.
  std::shared_ptr<const WaveSound> Get(const std::string& path);

 private:
  struct Entry {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::shared_ptr<const WaveSound> sound;
  };
  std::vector<Entry> entries_;
};

}  // namespace cratory
