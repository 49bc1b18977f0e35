/*
 * Callers' threads leave play and prepare requests here under one mutex and bump an eventfd
 * counter, while the sound thread takes everything left in one swap per look. The thread answers a
 * prepare round through Served and reports through Sounding whether a sound is playing.
 * WaitPrepared and WaitPlayedOut sleep on the shared condition variable until those flags allow.
 */
#include "environment/sound/mailbox.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace cratory {

namespace {

// Requests the thread hasn't reached yet; a stuck device never grows it further.
constexpr std::size_t kMaxWaiting = 64;

}  // namespace

// If eventfd fails, wake_ stays negative: Usable is false, and waking and closing skip it.
CueMailbox::CueMailbox() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CueMailbox::~CueMailbox() {
  if (wake_ >= 0) close(wake_);
}

void CueMailbox::Play(std::string path) {
  std::lock_guard lock(mutex_);
  // At 64 waiting, the oldest request is dropped, so the newest is always kept.
  if (waiting_.size() == kMaxWaiting) waiting_.pop_front();
  waiting_.push_back(std::move(path));
  WakeLocked();
}

void CueMailbox::Prepare(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  toPrepare_.insert(toPrepare_.end(), paths.begin(), paths.end());
  prepareAsked_ = true;
  // Reset so a wait begun now covers this round, even if an earlier round was answered.
  prepareDone_ = false;
  WakeLocked();
}

bool CueMailbox::WaitPrepared(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return prepared_.wait_for(lock, limit, [this] { return !prepareAsked_ || prepareDone_; });
}

bool CueMailbox::WaitPlayedOut(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return prepared_.wait_for(lock, limit,
                            [this] { return (!prepareAsked_ || prepareDone_) && !sounding_; });
}

void CueMailbox::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  WakeLocked();
}

std::optional<CueMailbox::Requests> CueMailbox::Take() {
  std::lock_guard lock(mutex_);
  if (closed_) return std::nullopt;
  Requests asked;
  asked.prepare.swap(toPrepare_);
  asked.play.swap(waiting_);
  asked.prepareAsked = prepareAsked_ && !prepareDone_;
  return asked;
}

void CueMailbox::Served(const Requests& asked) {
  if (!asked.prepareAsked) return;
  {
    std::lock_guard lock(mutex_);
    prepareDone_ = true;
  }
  prepared_.notify_all();
}

void CueMailbox::Sounding(bool on) {
  {
    std::lock_guard lock(mutex_);
    // An unchanged state wakes no waiter.
    if (sounding_ == on) return;
    sounding_ = on;
  }
  prepared_.notify_all();
}

bool CueMailbox::Waiting() {
  std::lock_guard lock(mutex_);
  return closed_ || !waiting_.empty() || !toPrepare_.empty();
}

bool CueMailbox::Closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

void CueMailbox::WakeLocked() {
  const std::uint64_t one = 1;
  if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
}

void CueMailbox::ClearWake() {
  std::uint64_t count;
  (void)!read(wake_, &count, sizeof count);
}

void CueMailbox::WaitForWake() {
  pollfd wait{wake_, POLLIN, 0};
  // No timeout: only a wake-up, including Close's, ends the sleep.
  poll(&wait, 1, -1);
  ClearWake();
}

}  // namespace cratory
