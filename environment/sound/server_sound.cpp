/*
 * Turns cues into file paths under the folder and passes each request to the mailbox, starting the
 * session thread the first time one arrives. The destructor closes the mailbox before joining,
 * since the session's Run serves until the mailbox is closed.
 */
#include "environment/sound/server_sound.h"

#include "environment/app_dir.h"
#include "environment/sound/server_session.h"

namespace cratory {

namespace {

constexpr Cue kAllCues[] = {Cue::Move, Cue::NoMove,  Cue::PushBox,
                            Cue::Over, Cue::BackBox, Cue::Retry};

}  // namespace

ServerSound::ServerSound(std::string folder, std::function<void()> fallback)
    : folder_(std::move(folder)),
      session_(std::make_unique<ServerSession>(mailbox_, std::move(fallback))) {}

ServerSound::~ServerSound() {
  mailbox_.Close();
  if (thread_.joinable()) thread_.join();
}

std::string ServerSound::CuePath(Cue cue) const {
  return AppPath(folder_, std::string(CueName(cue)) + ".wav");
}

void ServerSound::Play(Cue cue) {
  PlayFile(CuePath(cue));
}

void ServerSound::Prepare() {
  std::vector<std::string> paths;
  for (const Cue cue : kAllCues) paths.push_back(CuePath(cue));
  PrepareFiles(paths);
}

void ServerSound::PlayFile(std::string path) {
  mailbox_.Play(std::move(path));
  Start();
}

void ServerSound::PrepareFiles(const std::vector<std::string>& paths) {
  mailbox_.Prepare(paths);
  Start();
}

bool ServerSound::WaitPrepared(std::chrono::milliseconds limit) {
  return mailbox_.WaitPrepared(limit);
}

bool ServerSound::WaitPlayedOut(std::chrono::milliseconds limit) {
  // An empty prepare request still goes through Start, so the session thread is running before the
  // wait begins.
  PrepareFiles({});
  return mailbox_.WaitPlayedOut(limit);
}

void ServerSound::Start() {
  if (!mailbox_.Usable()) return;
  // call_once starts the thread at most once, even when requests from several threads race here.
  std::call_once(started_, [this] { thread_ = std::thread([this] { session_->Run(); }); });
}

}  // namespace cratory
