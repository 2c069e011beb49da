// The library watcher: change notifications of the library folder, batched, each batch
// followed by one rescan, so changes made outside the program reach the front end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/app_error.h"
#include "library/library_index.h"
#include "platform/folder_watch.h"

namespace tansel::library {

using WatchClock = std::chrono::steady_clock;

// A batch ends `quiet` after its last notification or `cap` after its first, whichever is
// first; so a steady stream leads to one rescan per `cap` at most.
struct WatchTiming {
  WatchClock::duration quiet = std::chrono::milliseconds(400);
  WatchClock::duration cap = std::chrono::seconds(3);
};

// Whether a change of this path can change the library: a name that does not begin with a dot
// and whose extension is exactly "tansel" (lower case, as the scan counts books).
bool wakes_watcher(const std::filesystem::path& changed);

// What the batching loop waits on: items and the clock they are timed by.
class WakeSource {
 public:
  enum class Wait { Item, TimedOut, Closed };

  virtual ~WakeSource() = default;
  virtual WatchClock::time_point now() const = 0;
  // Takes the next item, waiting at most `limit` when one is given.
  virtual Wait next(std::optional<WatchClock::duration> limit) = 0;
};

// The unbounded channel from the notification thread to the watcher thread. The watcher never
// looks into an item, so an item is only counted.
class WatchChannel final : public WakeSource {
 public:
  void send();
  // Ends every wait, at once and for good.
  void close();

  WatchClock::time_point now() const override { return WatchClock::now(); }
  Wait next(std::optional<WatchClock::duration> limit) override;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t items_ = 0;
  bool closed_ = false;
};

// The watcher thread's body: waits for an item, collects the batch it opens, then calls
// `rescan`; items that arrive during the rescan open the next batch. Returns when the source
// closes, without a rescan of the batch being collected.
void watch_library(WakeSource& source, const std::function<void()>& rescan, WatchTiming timing);

// One rescan under the library lock; `announce` is called after the lock is released, and
// only when an entry differs. A failed rescan is dropped: the next batch tries again.
void rescan_library(LibraryState& state, const std::function<void()>& announce);

// The running watch of a library folder. Dropping it ends the watching and the thread.
class LibraryWatcher {
 public:
  // Watches the folder's direct content and calls `rescan` on the watcher thread once per
  // batch of changes that `wakes_watcher` keeps (errors of the service count as changes).
  static Result<std::unique_ptr<LibraryWatcher>> start(const std::filesystem::path& root,
                                                       std::function<void()> rescan,
                                                       WatchTiming timing = {});
  ~LibraryWatcher();
  LibraryWatcher(const LibraryWatcher&) = delete;
  LibraryWatcher& operator=(const LibraryWatcher&) = delete;

 private:
  LibraryWatcher() = default;

  WatchChannel channel_;
  std::unique_ptr<platform::FolderWatch> watch_;
  std::thread thread_;
};

}  // namespace tansel::library
