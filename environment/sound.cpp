#include "environment/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

namespace cratory {

namespace {

// Without a sound card the ALSA library prints a page of errors when the
// device is probed; the game says nothing then, it just plays the beep.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class MixerSound final : public SoundOutput {
 public:
  explicit MixerSound(std::function<void()> fallback) : fallback_(std::move(fallback)) {}

  ~MixerSound() override {
    if (state_ != State::Open) return;
    Mix_HaltChannel(kChannel);
    if (chunk_) Mix_FreeChunk(chunk_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Play(const std::string& path) override {
    if (!EnsureOpen()) {
      Fallback();
      return;
    }
    // Read afresh each time, as the files may change while the game runs.
    Mix_Chunk* next = Mix_LoadWAV(path.c_str());
    if (!next) {
      Fallback();
      return;
    }
    Mix_HaltChannel(kChannel);
    if (chunk_) Mix_FreeChunk(chunk_);
    chunk_ = next;
    if (Mix_PlayChannel(kChannel, chunk_, 0) < 0) Fallback();
  }

 private:
  enum class State { Closed, Open, Unavailable };
  static constexpr int kChannel = 0;

  bool EnsureOpen() {
    if (state_ == State::Closed) {
      state_ = State::Unavailable;
      snd_lib_error_set_handler(&QuietAlsa);
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      // A small buffer keeps the delay from key press to sound short.
      if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
      }
      Mix_AllocateChannels(1);
      state_ = State::Open;
    }
    return state_ == State::Open;
  }

  void Fallback() {
    if (fallback_) fallback_();
  }

  std::function<void()> fallback_;
  State state_ = State::Closed;
  Mix_Chunk* chunk_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundOutput> MakeMixerSound(std::function<void()> fallback) {
  return std::make_unique<MixerSound>(std::move(fallback));
}

}  // namespace cratory
