/*
 * Turns bursts of folder notifications into single rescans. The notification callback filters
 * changes and counts them in a WatchChannel, and a second thread runs watch_library, which takes
 * the counts out, waits for a pause and calls the rescan. The channel is the only state the two
 * sides share here, and its mutex guards both the count and the closed flag.
 */
#include "library/watcher.h"

#include <algorithm>

#include "platform/process.h"

namespace tansel::library {

namespace fs = std::filesystem;

bool wakes_watcher(const fs::path& changed) {
  // ".draft.tansel" has the right extension but is refused here for its leading dot.
  const std::string name = changed.filename().string();
  if (!name.empty() && name.front() == '.') return false;
  return changed.extension() == ".tansel";
}

void WatchChannel::send() {
  {
    const std::lock_guard guard(lock_);
    ++items_;
  }
  changed_.notify_one();
}

void WatchChannel::close() {
  {
    const std::lock_guard guard(lock_);
    closed_ = true;
  }
  changed_.notify_all();
}

WakeSource::Wait WatchChannel::next(std::optional<WatchClock::duration> limit) {
  std::unique_lock guard(lock_);
  // Tested under the lock before and after each wait, so an item sent before the wait began is not
  // lost and a spurious wake-up is ignored.
  const auto ready = [this] { return closed_ || items_ > 0; };
  if (!limit) {
    changed_.wait(guard, ready);
  } else if (!changed_.wait_for(guard, *limit, ready)) {
    return Wait::TimedOut;
  }
  // Closing wins over items still counted, so shutdown does not work through a backlog. Past this
  // line items_ is above zero, so the decrement cannot wrap.
  if (closed_) return Wait::Closed;
  --items_;
  return Wait::Item;
}

void watch_library(WakeSource& source, const std::function<void()>& rescan, WatchTiming timing) {
  for (;;) {
    if (source.next(std::nullopt) == WakeSource::Wait::Closed) return;
    const WatchClock::time_point first = source.now();
    for (;;) {
      const WatchClock::duration elapsed = source.now() - first;
      // Keeps the limit below from turning negative. With the default timing, 2.8 s into a batch
      // the wait is min(0.2 s, 0.4 s) = 0.2 s.
      if (elapsed > timing.cap) break;
      const WakeSource::Wait waited = source.next(std::min(timing.cap - elapsed, timing.quiet));
      if (waited == WakeSource::Wait::Closed) return;
      if (waited == WakeSource::Wait::TimedOut) break;
    }
    rescan();
  }
}

void rescan_library(LibraryState& state, const std::function<void()>& announce) {
  // Declared outside the block so that announce runs unlocked; the mutex is not recursive, and an
  // announce that took it again would deadlock.
  Result<bool> differs;
  {
    const std::lock_guard guard(state.lock);
    differs = reconcile_library(state.library);
  }
  if (differs && *differs) announce();
}

Result<std::unique_ptr<LibraryWatcher>> LibraryWatcher::start(const fs::path& root,
                                                              std::function<void()> rescan,
                                                              WatchTiming timing) {
  std::unique_ptr<LibraryWatcher> watcher(new LibraryWatcher());
  // The reference stays valid because the watcher lives on the heap and cannot be copied or moved.
  WatchChannel& channel = watcher->channel_;
  // The filter runs on the notification thread, so other files never wake the watcher thread.
  // The folder itself arrives when it goes away or comes back: its books did the same.
  auto watch = platform::FolderWatch::start(root, [&channel, root](const Result<fs::path>& change) {
    if (!change || *change == root || wakes_watcher(*change)) channel.send();
  });
  if (!watch) return fail(watch.error());
  watcher->watch_ = std::move(*watch);
  watcher->thread_ = platform::start_thread(
      [&channel, rescan = std::move(rescan), timing] { watch_library(channel, rescan, timing); });
  return watcher;
}

LibraryWatcher::~LibraryWatcher() {
  // The order matters: the watch goes first because its callback uses the channel, and the channel
  // must be closed before the join, or the thread could wait forever. The join also waits for a
  // running rescan, so the caller must not hold a lock that the rescan needs.
  watch_.reset();
  channel_.close();
  if (thread_.joinable()) thread_.join();
}

}  // namespace tansel::library
