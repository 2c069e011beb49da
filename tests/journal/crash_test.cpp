// The journal against real failures: a process killed in the middle of its appends, and
// storage that runs out in the middle of an append.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "journal/journal_file.h"
#include "journal_samples.h"

namespace tansel::journal {
namespace {
namespace fs = std::filesystem;
using samples::expect_disk_failure;
using samples::file_bytes;
using samples::sample_update;
using samples::TempFolder;
using samples::write_file;

// The n-th update of the appender: n in the first eight bytes, then the n-th sample, so that
// a reader can tell which update every entry holds.
Bytes numbered_update(std::uint64_t n) {
  Bytes update;
  for (int shift = 0; shift < 64; shift += 8) {
    update.push_back(static_cast<std::uint8_t>(n >> shift));
  }
  const Bytes sample = sample_update(n, true);
  update.insert(update.end(), sample.begin(), sample.end());
  return update;
}

std::uint64_t update_number(const Bytes& entry) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < 8 && i < entry.size(); ++i) n |= std::uint64_t{entry[i]} << (8 * i);
  return n;
}

// In the child: appends the numbered updates from `next` on, reporting each number on `acks`
// once its append has answered success. Like the saves, it trims the journal down to its three
// latest entries every few appends, so that kills land in trims too.
[[noreturn]] void append_until_killed(const fs::path& folder, std::uint64_t next, std::size_t held,
                                      int acks) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (std::uint64_t n = next;; ++n) {
    if (!journal_append_entry(folder, "book", numbered_update(n))) ::_exit(3);
    if (::write(acks, &n, sizeof n) != sizeof n) ::_exit(4);
    if (++held >= 6) {
      if (!journal_trim_entries(folder, "book", held - 3)) ::_exit(5);
      held = 3;
    }
  }
}

// The number after the last acknowledged append, or `otherwise` when none was acknowledged.
std::uint64_t acknowledged_end(int acks, std::uint64_t otherwise) {
  std::uint64_t end = otherwise;
  std::uint64_t n = 0;
  while (::read(acks, &n, sizeof n) == sizeof n) end = n + 1;
  return end;
}

TEST(JournalCrash, KilledAppenderAlwaysLeavesAnUnbrokenRunOfCompleteEntries) {
  TempFolder temp;
  const fs::path folder = temp.path() / "journal";
  const auto seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 15'000);

  std::uint64_t next = 0;    // the number of the next update to append
  std::uint64_t oldest = 0;  // the journal's oldest entry at the last read
  std::size_t held = 0;      // the entries it held then
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(acks[0]);
      append_until_killed(folder, next, held, acks[1]);
    }
    ::close(acks[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the appender stopped by itself: " << status;
    const std::uint64_t acked = acknowledged_end(acks[0], next);
    ::close(acks[0]);

    const auto entries = journal_read_entries(folder, "book");
    ASSERT_TRUE(entries.has_value()) << entries.error().display();
    held = entries->size();
    if (held == 0) {
      // Only before anything was appended: a trim always keeps the latest entries.
      ASSERT_EQ(acked, 0u);
      continue;
    }
    // The entries are consecutive updates, each whole; trims only ever drop the oldest.
    const std::uint64_t first = update_number(entries->front());
    ASSERT_GE(first, oldest);
    for (std::size_t i = 0; i < held; ++i) {
      ASSERT_EQ((*entries)[i], numbered_update(first + i)) << "entry " << i;
    }
    // Every acknowledged append is there; at most the one killed before its answer is extra.
    next = first + held;
    ASSERT_GE(next, acked);
    ASSERT_LE(next, acked + 1);
    oldest = first;
    // A long journal makes the child's trims slow enough to be killed every time: shorten it.
    if (held > 12) {
      ASSERT_TRUE(journal_trim_entries(folder, "book", held - 3).has_value());
      oldest = next - 3;
      held = 3;
    }
  }
}

// Storage that runs out after a few tens of kilobytes, and can be given room again.
class LimitedStorage {
 public:
  virtual ~LimitedStorage() = default;
  virtual bool available() const = 0;
  virtual void make_room() = 0;
};

// A 64 KiB tmpfs mount: a real "No space left on device" (needs the right to mount).
class SmallFileSystem : public LimitedStorage {
 public:
  explicit SmallFileSystem(const fs::path& mount_point) : mount_point_(mount_point) {
    fs::create_directories(mount_point_);
    mounted_ = ::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (mounted_) write_file(filler(), Bytes(16 * 1024, 0x5A));
  }
  ~SmallFileSystem() override {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  bool available() const override { return mounted_; }
  void make_room() override { fs::remove(filler()); }

 private:
  fs::path filler() const { return mount_point_ / "filler"; }
  fs::path mount_point_;
  bool mounted_ = false;
};

// A limit on the size of the files this process writes: a real "File too large".
class FileSizeLimit : public LimitedStorage {
 public:
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = 48 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() override {
    make_room();
    ::signal(SIGXFSZ, saved_handler_);
  }
  bool available() const override { return true; }
  void make_room() override { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  sighandler_t saved_handler_ = SIG_DFL;
};

enum class Limit { SmallFileSystem, FileSizeLimit };

class JournalOutOfSpace : public ::testing::TestWithParam<Limit> {
 protected:
  void SetUp() override {
    if (GetParam() == Limit::SmallFileSystem) {
      storage_ = std::make_unique<SmallFileSystem>(temp_.path() / "small");
      folder_ = temp_.path() / "small" / "journal";
    } else {
      storage_ = std::make_unique<FileSizeLimit>();
      folder_ = temp_.path() / "journal";
    }
    if (!storage_->available()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  }
  void TearDown() override { storage_.reset(); }

  TempFolder temp_;
  std::unique_ptr<LimitedStorage> storage_;
  fs::path folder_;
};

TEST_P(JournalOutOfSpace, FailedAppendLeavesTheJournalExactlyAsItWas) {
  const fs::path file = journal_path(folder_, "book");
  std::vector<Bytes> appended;
  Bytes before;
  Result<void> outcome;
  // Updates of 1,500 bytes cross page and limit boundaries, so the failing write is partial.
  for (std::size_t n = 0; outcome && n < 1000; ++n) {
    before = fs::exists(file) ? file_bytes(file) : Bytes{};
    Bytes update = sample_update(n);
    update.resize(1500, static_cast<std::uint8_t>(n));
    outcome = journal_append_entry(folder_, "book", update);
    if (outcome) appended.push_back(std::move(update));
  }
  expect_disk_failure(outcome);
  ASSERT_FALSE(appended.empty());
  EXPECT_EQ(file_bytes(file), before);
  EXPECT_EQ(journal_read_entries(folder_, "book"), appended);

  // A first append that fails leaves no journal behind.
  expect_disk_failure(journal_append_entry(folder_, "other", Bytes(100'000, 1)));
  EXPECT_FALSE(fs::exists(journal_path(folder_, "other")));

  // Given room again, the journal goes on after its last complete entry.
  storage_->make_room();
  appended.push_back(Bytes(700, 0xC4));
  ASSERT_TRUE(journal_append_entry(folder_, "book", appended.back()).has_value());
  EXPECT_EQ(journal_read_entries(folder_, "book"), appended);
}

INSTANTIATE_TEST_SUITE_P(Storage, JournalOutOfSpace,
                         ::testing::Values(Limit::SmallFileSystem, Limit::FileSizeLimit),
                         [](const ::testing::TestParamInfo<Limit>& limit) {
                           return limit.param == Limit::SmallFileSystem ? "SmallFileSystem"
                                                                        : "FileSizeLimit";
                         });

}  // namespace
}  // namespace tansel::journal
