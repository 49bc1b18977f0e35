#include "environment/wave_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace cratory {

std::size_t SampleSpec::FrameBytes() const {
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

// Where a file's samples lie and how they become playable.
struct Layout {
  SampleSpec spec;
  bool doubles = false;  // 64-bit float, played as 32-bit
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;  // in the file, whole frames

  std::size_t FileFrameBytes() const { return spec.FrameBytes() * (doubles ? 2 : 1); }
  std::uint64_t PlayableBytes() const { return dataBytes / FileFrameBytes() * spec.FrameBytes(); }
};

std::optional<SampleSpec> SpecFromFormat(const std::uint8_t* fmt, std::size_t size, bool* doubles) {
  if (size < 16) return std::nullopt;
  std::uint16_t tag = Le16(fmt);
  const std::uint16_t channels = Le16(fmt + 2);
  const std::uint32_t rate = Le32(fmt + 4);
  const std::uint16_t blockAlign = Le16(fmt + 12);
  const std::uint16_t bits = Le16(fmt + 14);
  constexpr std::uint16_t kExtensible = 0xFFFE;
  if (tag == kExtensible) {
    // The sub-format's first two bytes are the plain format's tag.
    if (size < 40) return std::nullopt;
    tag = Le16(fmt + 24);
  }
  if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > kMaxRate) {
    return std::nullopt;
  }
  // Samples may sit in wider containers than their bits (20 bits in 3 bytes or 4).
  std::size_t bytes = (bits + 7u) / 8u;
  if (blockAlign % channels == 0 && blockAlign / channels > bytes) bytes = blockAlign / channels;

  SampleSpec spec;
  spec.rate = rate;
  spec.channels = channels;
  *doubles = false;
  constexpr std::uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kULaw = 7;
  switch (tag) {
    case kPcm:
      if (bytes == 1) {
        spec.format = SampleFormat::U8;
      } else if (bytes == 2) {
        spec.format = SampleFormat::S16LE;
      } else if (bytes == 3) {
        spec.format = SampleFormat::S24LE;
      } else if (bytes == 4) {
        spec.format = SampleFormat::S32LE;
      } else {
        return std::nullopt;
      }
      return spec;
    case kFloat:
      if (bytes != 4 && bytes != 8) return std::nullopt;
      spec.format = SampleFormat::F32LE;
      *doubles = bytes == 8;
      return spec;
    case kALaw:
    case kULaw:
      if (bytes != 1) return std::nullopt;
      spec.format = tag == kALaw ? SampleFormat::ALaw : SampleFormat::ULaw;
      return spec;
    default:
      return std::nullopt;
  }
}

// Walks the file's chunks for its format and its samples; the rest is skipped
// without being read, however large.
std::optional<Layout> ReadLayout(const File& file, std::uint64_t fileSize) {
  std::uint8_t riff[12];
  if (file.ReadAt(0, riff, sizeof riff) != sizeof riff) return std::nullopt;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::optional<SampleSpec> spec;
  bool doubles = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> data;
  std::uint64_t at = sizeof riff;
  while (at + 8 <= fileSize && !(spec && data)) {
    std::uint8_t head[8];
    if (file.ReadAt(at, head, sizeof head) != sizeof head) return std::nullopt;
    const std::uint64_t size = Le32(head + 4);
    const std::uint64_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0 && !spec) {
      std::array<std::uint8_t, 40> fmt{};
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, fmt.size()));
      if (file.ReadAt(body, fmt.data(), want) != want) return std::nullopt;
      spec = SpecFromFormat(fmt.data(), want, &doubles);
      if (!spec) return std::nullopt;
    } else if (std::memcmp(head, "data", 4) == 0 && !data) {
      // A size past the end (a cut file, or a writer that never came back to
      // set it) means: up to the end.
      data.emplace(body, std::min(size, fileSize - body));
    }
    at = body + size + (size & 1);
  }
  if (!spec || !data) return std::nullopt;
  Layout layout;
  layout.spec = *spec;
  layout.doubles = doubles;
  layout.dataOffset = data->first;
  layout.dataBytes = data->second / layout.FileFrameBytes() * layout.FileFrameBytes();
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

class KeptSound final : public WaveSound {
 public:
  KeptSound(SampleSpec spec, std::vector<std::uint8_t> samples)
      : WaveSound(spec, samples.size()), samples_(std::move(samples)) {}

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
      : WaveSound(layout.spec, layout.PlayableBytes()), layout_(layout), file_(std::move(file)) {}

  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset >= Bytes()) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Bytes() - offset));
    if (!layout_.doubles) return file_->ReadAt(layout_.dataOffset + offset, out.data(), n);
    // Whole samples only: offsets and sizes are frame multiples.
    std::array<std::uint8_t, 8192> in;
    std::size_t done = 0;
    while (done < n) {
      const std::size_t part = std::min(n - done, in.size() / 2);
      const std::size_t got =
          file_->ReadAt(layout_.dataOffset + (offset + done) * 2, in.data(), part * 2);
      DoublesToFloats(in.data(), got / 8, out.data() + done);
      done += got / 8 * 4;
      if (got < part * 2) break;
    }
    return done;
  }

 private:
  Layout layout_;
  std::shared_ptr<const File> file_;
};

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
  raw.resize(got / layout->FileFrameBytes() * layout->FileFrameBytes());
  if (!layout->doubles) return std::make_shared<KeptSound>(layout->spec, std::move(raw));
  std::vector<std::uint8_t> floats(raw.size() / 2);
  DoublesToFloats(raw.data(), raw.size() / 8, floats.data());
  return std::make_shared<KeptSound>(layout->spec, std::move(floats));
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
