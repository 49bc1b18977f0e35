#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cratory {

// The sample encodings a sound is decoded to; the sound server takes each as
// it is. Each keeps every bit of the file's own samples.
enum class SampleFormat : std::uint8_t { S16LE, S32LE, F32LE };

struct PcmFormat {
  SampleFormat format = SampleFormat::S16LE;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;

  std::size_t FrameBytes() const;
  bool operator==(const PcmFormat&) const = default;
};

// A sound file decoded, ready to be played. Small sounds are kept in memory;
// a long one is decoded from its file as it plays, so a file of any size costs
// little memory and no waiting.
class DecodedSound {
 public:
  virtual ~DecodedSound() = default;
  const PcmFormat& Pcm() const { return pcm_; }
  // Size of the playable samples in bytes, a whole number of frames. A file
  // cut short may end before it.
  std::uint64_t Bytes() const { return bytes_; }
  // Copies the samples from offset (a whole number of frames) on into out;
  // returns how many bytes it copied, whole frames, fewer than asked only at
  // the end or when the file can't be read.
  virtual std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

 protected:
  DecodedSound(PcmFormat pcm, std::uint64_t bytes) : pcm_(pcm), bytes_(bytes) {}

 private:
  PcmFormat pcm_;
  std::uint64_t bytes_;
};

// Larger sounds are played from their files instead of being kept.
inline constexpr std::uint64_t kKeptSoundLimit = 2u << 20;

// Reads any sound file the system's sound file library (libsndfile, loaded
// the first time a file is read) decodes: wave files of every common
// encoding (PCM, float, A-law, mu-law, MS and IMA ADPCM, ...) and the other
// formats it knows. Integers of up to 16 bits, and what has no depth of its
// own, play as 16-bit samples, deeper integers as 32-bit ones, floats as
// floats. Anything else, a file that can't be read, a FIFO or a folder gives
// null, as does what a sound server can't take (over 32 channels or 384 kHz).
std::shared_ptr<const DecodedSound> OpenSoundFile(const std::string& path,
                                                  std::uint64_t keptLimit = kKeptSoundLimit);

// Sounds by path, each read once and kept while its file stays the same (same
// file, size and change times), so playing a cue again costs one stat.
class SoundCache {
 public:
  // Null for a missing or unplayable file.
  std::shared_ptr<const DecodedSound> Get(const std::string& path);

 private:
  struct Entry {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::shared_ptr<const DecodedSound> sound;
  };
  std::vector<Entry> entries_;
};

}  // namespace cratory
