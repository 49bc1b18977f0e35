#include "environment/sound/sound_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <optional>

#include "environment/sound/sndfile_api.h"

namespace cratory {

// The server is told the samples are little-endian; they are the machine's own.
static_assert(std::endian::native == std::endian::little);

// Its complexity is the one lookup below, repeated for every function.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
bool SndfileApi::Load() {
  // The lookup assigns to name, which parentheses would break.
  // NOLINTBEGIN(bugprone-macro-parentheses)
  void* lib = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
#define CRATORY_SNDFILE_LOOKUP(name)                          \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)); \
  if (!name) return false;
  CRATORY_SNDFILE_FUNCTIONS(CRATORY_SNDFILE_LOOKUP)
#undef CRATORY_SNDFILE_LOOKUP
  // NOLINTEND(bugprone-macro-parentheses)
  return true;
}

const SndfileApi* Sndfile() {
  static const std::optional<SndfileApi> api = []() -> std::optional<SndfileApi> {
    SndfileApi loaded;
    if (!loaded.Load()) return std::nullopt;
    return loaded;
  }();
  return api ? &*api : nullptr;
}

std::size_t PcmFormat::FrameBytes() const {
  return std::size_t{format == SampleFormat::S16LE ? 2u : 4u} * channels;
}

namespace {

// What a server accepts: more would make it refuse the stream.
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 32;

// The encoding a file's samples are decoded to: as deep as they are stored.
SampleFormat PlayedAs(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
      return SampleFormat::S32LE;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
      return SampleFormat::F32LE;
    default:
      return SampleFormat::S16LE;
  }
}

// An open sound file and the library's decoder over it, read frame by frame.
class Decoder {
 public:
  Decoder(const SndfileApi& api, int fd, SNDFILE* file, PcmFormat pcm)
      : api_(api), fd_(fd), file_(file), pcm_(pcm) {}
  ~Decoder() {
    api_.sf_close(file_);
    ::close(fd_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Decodes from frame on into out, whole frames; returns the bytes made.
  std::size_t Read(std::uint64_t frame, std::span<std::uint8_t> out) {
    const std::size_t frameBytes = pcm_.FrameBytes();
    const auto frames = static_cast<sf_count_t>(out.size() / frameBytes);
    if (frames == 0) return 0;
    if (frame != next_) {
      if (api_.sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) < 0) return 0;
      next_ = frame;
    }
    sf_count_t got = 0;
    switch (pcm_.format) {
      case SampleFormat::S16LE:
        got = ReadAs<short>(api_.sf_readf_short, frames, out);
        break;
      case SampleFormat::S32LE:
        got = ReadAs<int>(api_.sf_readf_int, frames, out);
        break;
      case SampleFormat::F32LE:
        got = ReadAs<float>(api_.sf_readf_float, frames, out);
        break;
    }
    if (got <= 0) return 0;
    next_ += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got) * frameBytes;
  }

 private:
  // Through samples of their own type, copied out as bytes.
  template <typename Sample>
  sf_count_t ReadAs(sf_count_t (*read)(SNDFILE*, Sample*, sf_count_t), sf_count_t frames,
                    std::span<std::uint8_t> out) {
    std::vector<Sample> samples(static_cast<std::size_t>(frames) * pcm_.channels);
    const sf_count_t got = read(file_, samples.data(), frames);
    if (got > 0) {
      std::memcpy(out.data(), samples.data(),
                  static_cast<std::size_t>(got) * pcm_.channels * sizeof(Sample));
    }
    return got;
  }

  const SndfileApi& api_;
  int fd_;
  SNDFILE* file_;
  PcmFormat pcm_;
  std::uint64_t next_ = 0;  // the frame the decoder stands at
};

class KeptSound final : public DecodedSound {
 public:
  KeptSound(PcmFormat pcm, std::vector<std::uint8_t> samples)
      : DecodedSound(pcm, samples.size()), samples_(std::move(samples)) {}

  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset >= samples_.size()) return 0;
    const std::size_t n =
        std::min<std::size_t>(out.size(), samples_.size() - static_cast<std::size_t>(offset)) /
        Pcm().FrameBytes() * Pcm().FrameBytes();
    std::memcpy(out.data(), samples_.data() + offset, n);
    return n;
  }

 private:
  std::vector<std::uint8_t> samples_;
};

// Decoded as it plays; the open file goes with the last sound that reads it.
class FileSound final : public DecodedSound {
 public:
  FileSound(std::unique_ptr<Decoder> decoder, PcmFormat pcm, std::uint64_t bytes)
      : DecodedSound(pcm, bytes), decoder_(std::move(decoder)) {}

  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::lock_guard lock(mutex_);
    return decoder_->Read(offset / Pcm().FrameBytes(), out);
  }

 private:
  mutable std::mutex mutex_;  // one decoder, read from one place at a time
  std::unique_ptr<Decoder> decoder_;
};

// Every sample of the file, decoded; a file cut short gives what it holds.
std::vector<std::uint8_t> DecodeAll(Decoder& decoder, const PcmFormat& pcm, std::uint64_t bytes) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(bytes));
  std::size_t made = 0;
  while (made < samples.size()) {
    const std::size_t got =
        decoder.Read(made / pcm.FrameBytes(), {samples.data() + made, samples.size() - made});
    if (got == 0) break;
    made += got;
  }
  samples.resize(made);
  return samples;
}

}  // namespace

std::shared_ptr<const DecodedSound> OpenSoundFile(const std::string& path,
                                                  std::uint64_t keptLimit) {
  const SndfileApi* api = Sndfile();
  if (!api) return nullptr;
  // Not blocking: a pipe under a cue's name must not hang the player.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  SF_INFO info{};
  SNDFILE* file = nullptr;
  // The descriptor stays ours: the library closes neither it nor, on a
  // failure, anything else.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !(file = api->sf_open_fd(fd, SFM_READ, &info, SF_FALSE))) {
    ::close(fd);
    return nullptr;
  }
  const PcmFormat pcm{PlayedAs(info.format), static_cast<std::uint32_t>(info.samplerate),
                      static_cast<std::uint16_t>(info.channels)};
  auto decoder = std::make_unique<Decoder>(*api, fd, file, pcm);
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 ||
      info.samplerate > kMaxRate || info.frames < 0 ||
      static_cast<std::uint64_t>(info.frames) > UINT64_MAX / pcm.FrameBytes()) {
    return nullptr;
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(info.frames) * pcm.FrameBytes();
  if (bytes > keptLimit) return std::make_shared<FileSound>(std::move(decoder), pcm, bytes);
  return std::make_shared<KeptSound>(pcm, DecodeAll(*decoder, pcm, bytes));
}

std::shared_ptr<const DecodedSound> SoundCache::Get(const std::string& path) {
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
  entry->sound = OpenSoundFile(path);
  return entry->sound;
}

}  // namespace cratory
