/*
 * Checks the path from a change in the library folder to a rescan and its announcement. A name
 * filter decides which files count, a source or channel delivers wake-ups, watch_library gathers
 * them into batches, and LibraryWatcher joins these to a real folder. The batching is tested first
 * on a scripted clock with exact times, then the whole on real files with waits and margins. In
 * the real tests the callbacks run while the test goes on, so counters are atomic and the library
 * is read under its lock.
 */
#include "library/watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "library/book_files.h"
#include "library/book_operations.h"
#include "library/library_fixture.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::book_manifest;
using testing::bytes_of;
using testing::kIdA;
using testing::kIdB;
using testing::kIdC;
using testing::LibraryTest;
using testing::read_file;
using testing::write_book;
using testing::write_file;

TEST(WakesWatcher, KeepsVisibleNamesWithTheBookExtensionOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/lib/Book.tansel", true},
      {"/lib/a b 'c'.tansel", true},
      {"/lib/-dash.tansel", true},
      {"/lib/x.txt.tansel", true},
      {"/lib/Book.TANSEL", false},
      {"/lib/Book.Tansel", false},
      {"/lib/.hidden.tansel", false},
      {"/lib/.Book.tansel.writing", false},
      {"/lib/.duplicating-1234.tmp", false},
      {"/lib/.tansel", false},
      {"/lib/tansel", false},
      {"/lib/Book.tansel.tmp", false},
      {"/lib/notes.txt", false},
      {"/lib/Tansel", false},
      {"/lib/Book.", false},
  };
  for (const auto& [path, wakes] : cases) {
    EXPECT_EQ(wakes_watcher(path), wakes) << path;
  }
}

// Items arrive at fixed instants of a clock that moves only when the loop waits or a rescan
// takes time, so the batching is checked to the millisecond.
class ScriptedSource final : public WakeSource {
 public:
  // closes_at is the instant the source closes; without it the script simply runs out of items.
  ScriptedSource(std::vector<milliseconds> arrivals, std::optional<milliseconds> closes_at)
      : arrivals_(std::move(arrivals)), closes_at_(closes_at) {}

  WatchClock::time_point now() const override { return WatchClock::time_point(now_); }

  // Jumps the clock to whichever comes first: the next item, the closing or the end of the limit.
  // No real time passes, and a missing limit is treated as the largest duration.
  Wait next(std::optional<WatchClock::duration> limit) override {
    const WatchClock::duration until = limit ? now_ + *limit : WatchClock::duration::max();
    const WatchClock::duration closing =
        closes_at_ ? WatchClock::duration(*closes_at_) : WatchClock::duration::max();
    // The comparison includes equality, so an item due exactly at the limit beats the timeout.
    if (next_ < arrivals_.size() && arrivals_[next_] <= std::min(until, closing)) {
      // An item that arrived during a rescan lies in the past; taking the larger value keeps the
      // clock from running backwards.
      now_ = std::max(now_, WatchClock::duration(arrivals_[next_++]));
      return Wait::Item;
    }
    // With neither a limit nor a closing time, no item can come any more, so the source reports
    // Closed; otherwise the loop under test would never return.
    if (closing <= until || (!limit && !closes_at_)) return Wait::Closed;
    // Reached only with a limit, so `until` is a real instant here and not the largest duration.
    now_ = until;
    return Wait::TimedOut;
  }

  // Lets a rescan take time on the scripted clock.
  void advance(milliseconds spent) { now_ += spent; }
  milliseconds elapsed() const { return std::chrono::duration_cast<milliseconds>(now_); }

 private:
  std::vector<milliseconds> arrivals_;
  std::optional<milliseconds> closes_at_;
  std::size_t next_ = 0;
  WatchClock::duration now_{0};
};

// Both ends are included: every 100 ms from 0 to 10000 ms gives 101 instants.
std::vector<milliseconds> every(milliseconds step, milliseconds from, milliseconds to) {
  std::vector<milliseconds> out;
  for (milliseconds at = from; at <= to; at += step) out.push_back(at);
  return out;
}

// With the default timing a batch ends 400 ms after its last item, or 3000 ms after its first if
// items keep coming. Expected are the instants at which rescans start.
TEST(WatchLibrary, BatchesEndAfterTheQuietPeriodOrTheCap) {
  struct Case {
    const char* name;
    std::vector<milliseconds> arrivals;
    milliseconds rescan_takes;
    std::optional<milliseconds> closes_at;
    std::vector<milliseconds> rescans;
  };
  // In the ten-second stream the item at 3000 ms still joins the first batch, so the next opens at
  // 3100 and is capped at 6100, the third runs from 6200 to 9200, and the last ends 400 ms after
  // the item at 10000. With a slow rescan from 400 to 1400 ms, the items of 600 and 700 are picked
  // up at 1400, which gives 1800.
  const std::vector<Case> cases = {
      {"nothing arrives", {}, 0ms, std::nullopt, {}},
      {"one copy", {0ms}, 0ms, std::nullopt, {400ms}},
      {"quiet period counts from the last item", {0ms, 300ms, 600ms}, 0ms, std::nullopt, {1000ms}},
      {"a pause longer than the quiet period", {0ms, 500ms}, 0ms, std::nullopt, {400ms, 900ms}},
      {"an item at the quiet period's end still joins", {0ms, 400ms}, 0ms, std::nullopt, {800ms}},
      {"a ten-second stream every 100 ms",
       every(100ms, 0ms, 10000ms),
       0ms,
       std::nullopt,
       {3000ms, 6100ms, 9200ms, 10400ms}},
      {"items during a rescan open the next batch",
       {0ms, 600ms, 700ms},
       1000ms,
       std::nullopt,
       {400ms, 1800ms}},
      {"closing while collecting ends without a rescan", {0ms, 100ms}, 0ms, 300ms, {}},
      {"closing while idle ends", {0ms}, 0ms, 2000ms, {400ms}},
  };
  for (const Case& c : cases) {
    ScriptedSource source(c.arrivals, c.closes_at);
    std::vector<milliseconds> rescans;
    watch_library(
        source,
        [&] {
          // Noted before the clock advances, so the list holds starts and not ends.
          rescans.push_back(source.elapsed());
          source.advance(c.rescan_takes);
        },
        WatchTiming{});
    EXPECT_EQ(rescans, c.rescans) << c.name;
  }
}

// Items are counted, not merged: two sends satisfy two waits, and the third wait times out. A
// waiting item is returned even with a limit of zero.
TEST(WatchChannel, CountsItemsTimesOutAndCloses) {
  WatchChannel channel;
  EXPECT_EQ(channel.next(10ms), WakeSource::Wait::TimedOut);
  channel.send();
  channel.send();
  EXPECT_EQ(channel.next(0ms), WakeSource::Wait::Item);
  EXPECT_EQ(channel.next(std::nullopt), WakeSource::Wait::Item);
  EXPECT_EQ(channel.next(10ms), WakeSource::Wait::TimedOut);

  std::atomic<bool> ended = false;
  // The result is the same whether close() comes before or after the thread begins to wait, so the
  // two need no further coordination.
  std::thread waiter([&] {
    EXPECT_EQ(channel.next(std::nullopt), WakeSource::Wait::Closed);
    ended = true;
  });
  channel.close();
  waiter.join();
  EXPECT_TRUE(ended);
  // An item sent after closing is not delivered; the channel stays closed.
  channel.send();
  EXPECT_EQ(channel.next(std::nullopt), WakeSource::Wait::Closed);
}

// A real library and a real watch of its folder; counts the batches and the announcements.
class LibraryWatcherTest : public LibraryTest {
 protected:
  // Loads the library first, so files already present are known when the watch begins. A failing
  // ASSERT leaves only this function, not the test that called it.
  void start(WatchTiming timing = {}) {
    state_ = std::make_shared<LibraryState>();
    state_->library = load();
    auto watcher = LibraryWatcher::start(
        root(),
        [this] {
          // Counted before the rescan runs, so seeing a new batch does not mean its rescan is
          // finished; tests that need the result wait for an announcement or for the library
          // itself.
          ++batches_;
          rescan_library(*state_, [this] {
            // Stored before the count goes up, so a test that sees the new count reads the
            // matching time.
            announced_at_ = WatchClock::now();
            ++announces_;
          });
        },
        timing);
    ASSERT_TRUE(watcher) << watcher.error().display();
    watcher_ = std::move(*watcher);
  }

  // Waits generously, for a loaded machine.
  bool wait_until(const std::function<bool()>& done) {
    const auto deadline = WatchClock::now() + 20s;
    while (!done()) {
      // Gives false after the deadline, so a missing event fails the test instead of hanging it.
      if (WatchClock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  std::shared_ptr<LibraryState> state_;
  std::unique_ptr<LibraryWatcher> watcher_;
  std::atomic<int> batches_ = 0;
  std::atomic<int> announces_ = 0;
  std::atomic<WatchClock::time_point> announced_at_{};
};

// The book is built outside and copied in, so the folder sees one copy and none of the steps of
// making it.
TEST_F(LibraryWatcherTest, ACopiedBookGivesOneRescanAndOneAnnouncementAfterTheQuietPeriod) {
  add_book(outside() / "Copied.tansel", kIdA, "Copied");
  start();
  fs::copy_file(outside() / "Copied.tansel", root() / "Copied.tansel");
  const auto copied = WatchClock::now();
  ASSERT_TRUE(wait_until([&] { return announces_ == 1; }));
  // The clock is read after the copy, slightly later than the last notification may have come, so
  // the 400 ms quiet period is checked with 10 ms to spare.
  EXPECT_GE(announced_at_.load() - copied, 390ms);
  // More than two quiet periods, enough for a second batch to show itself if there were one.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(batches_, 1);
  EXPECT_EQ(announces_, 1);
  const std::lock_guard lock(state_->lock);
  ASSERT_EQ(state_->library.books.size(), 1u);
  EXPECT_EQ(state_->library.books[0].id, kIdA);
}

// Saving through the library updates its record along with the file. The watch still reports the
// write, but the rescan finds nothing it did not know, so no announcement follows.
TEST_F(LibraryWatcherTest, TheProgramsOwnSaveRescansButAnnouncesNothing) {
  add_book(root() / "Mine.tansel", kIdA, "Mine");
  start();
  {
    const std::lock_guard lock(state_->lock);
    ASSERT_TRUE(
        save_book(state_->library, book_manifest(std::string(kIdA), "Mine"), bytes_of("new"), {}));
  }
  ASSERT_TRUE(wait_until([&] { return batches_ >= 1; }));
  // Leaves time for the rescan to finish and for an unwanted announcement to arrive.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(announces_, 0);
}

// Present.tansel and the sub folder are made before the watch starts, so only the later changes
// and the read are on trial.
TEST_F(LibraryWatcherTest, OtherFilesSubFoldersHiddenFilesAndReadsWakeNothing) {
  add_book(root() / "Present.tansel", kIdA, "Present");
  fs::create_directories(root() / "sub");
  start(WatchTiming{100ms, 600ms});
  add_book(root() / "Book.TANSEL", kIdB, "Upper");
  add_book(root() / "sub" / "Inner.tansel", kIdB, "Inner");
  write_file(root() / ".hidden.tansel", "hidden");
  write_file(root() / "notes.txt", "notes");
  EXPECT_FALSE(read_file(root() / "Present.tansel").empty());
  // Longer than both the quiet period and the 600 ms cap, so any wake-up would have become a batch
  // by now.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(batches_, 0);
}

// The content is complete before the watch starts; the new name alone has to be enough.
TEST_F(LibraryWatcherTest, RenamingAFileToTheBookExtensionWakesTheWatcher) {
  add_book(root() / "draft.txt", kIdA, "Draft");
  start(WatchTiming{100ms, 600ms});
  fs::rename(root() / "draft.txt", root() / "draft.tansel");
  ASSERT_TRUE(wait_until([&] { return announces_ == 1; }));
  const std::lock_guard lock(state_->lock);
  ASSERT_EQ(state_->library.books.size(), 1u);
  EXPECT_EQ(state_->library.books[0].path.filename(), "draft.tansel");
}

// The watch follows the folder's name: a library folder deleted and made again is watched again,
// and what it holds or receives then reaches the library.
TEST_F(LibraryWatcherTest, AFolderDeletedAndMadeAgainIsWatchedAgain) {
  add_book(root() / "Gone.tansel", kIdA, "Gone");
  add_book(outside() / "Later.tansel", kIdB, "Later");
  start(WatchTiming{100ms, 600ms});
  const fs::path staging = outside() / "staging";
  fs::remove_all(root());
  // Waits until the deletion has been noticed, so that the folder's return is a separate event.
  ASSERT_TRUE(wait_until([&] { return batches_ >= 1; }));

  // Made again twice over: a folder holding a book moved into its place, then a plain mkdir.
  fs::create_directories(staging);
  fs::copy_file(outside() / "Later.tansel", staging / "Later.tansel");
  // The book comes along inside the folder and is never written under the watched path, so it is
  // found only if a returning folder is itself a reason to rescan.
  fs::rename(staging, root());
  ASSERT_TRUE(wait_until([&] {
    const std::lock_guard lock(state_->lock);
    // Gone.tansel stays listed as missing, which is why two books are expected, the second of them
    // present.
    return state_->library.books.size() == 2 && !state_->library.books[1].missing;
  }));
  fs::remove_all(root());
  // No wait between deleting and making again, so the watch must also cope with both changes close
  // together.
  fs::create_directories(root());
  const int before = batches_;
  add_book(outside() / "Third.tansel", kIdC, "Third");
  fs::copy_file(outside() / "Third.tansel", root() / "Third.tansel");
  ASSERT_TRUE(wait_until([&] {
    const std::lock_guard lock(state_->lock);
    return state_->library.books.size() == 3;
  }));
  EXPECT_GT(batches_, before);
}

// A write every 25 ms never leaves the 100 ms of quiet, so only the cap can end a batch while the
// file grows.
TEST_F(LibraryWatcherTest, ASteadyStreamRescansAtTheCapNotPerNotification) {
  start(WatchTiming{100ms, 600ms});
  std::ofstream out(root() / "Growing.tansel", std::ios::binary);
  int chunks = 0;
  for (const auto end = WatchClock::now() + 3s; WatchClock::now() < end; ++chunks) {
    // Without the flush the stream could hold back chunks in its buffer, and fewer writes would
    // reach the folder.
    out << std::string(512, 'x') << std::flush;
    std::this_thread::sleep_for(25ms);
  }
  out.close();
  ASSERT_TRUE(wait_until([&] { return batches_ >= 3; }));
  std::this_thread::sleep_for(500ms);
  // One batch per 600 ms cap (five or so); a batch per notification would give ~120, and
  // waiting for quiet alone would give one.
  EXPECT_GE(batches_, 3);
  EXPECT_LE(batches_, 10);
  // Shows that the machine kept up, at half or more of the 120 possible writes; a slower stream
  // would not test the cap.
  EXPECT_GT(chunks, 60);
}

// library.json only mirrors the library: a rescan that cannot write it (a folder stands in its
// place) still tells the change, and the next one writes it once it can.
TEST_F(LibraryWatcherTest, ARescanWhoseIndexCannotBeWrittenStillTellsTheChange) {
  start(WatchTiming{100ms, 600ms});
  fs::remove(index_path());
  // A folder with something in it cannot be replaced by a file, so writing the index fails for
  // certain.
  fs::create_directories(index_path() / "in-the-way");
  add_book(root() / "One.tansel", kIdA, "One");
  ASSERT_TRUE(wait_until([&] { return announces_ == 1; }));
  fs::remove_all(index_path());
  add_book(root() / "Two.tansel", kIdB, "Two");
  ASSERT_TRUE(wait_until([&] { return announces_ == 2; }));
  // Checked right after the announcement, so the index has to be written before the change is
  // told.
  EXPECT_TRUE(fs::is_regular_file(index_path()));
}

// Starting fails at once, for a missing path as for a plain file, and the message names the path
// before the system's text.
TEST(LibraryWatcherStart, AFolderThatCannotBeWatchedIsAnIoError) {
  testing::TestFolder folder;
  write_file(folder / "file", "x");
  for (const fs::path& path : {folder / "missing", folder / "file"}) {
    auto watcher = LibraryWatcher::start(path, [] {});
    ASSERT_FALSE(watcher) << path;
    EXPECT_EQ(watcher.error().kind(), AppError::Kind::Io);
    EXPECT_EQ(watcher.error().display().rfind("disk: " + path.string() + ": ", 0), 0u)
        << watcher.error().display();
  }
}

}  // namespace
}  // namespace tansel::library
