/*
 * Tests that a folder watch reports changes to the folder's own entries and nothing else, that it
 * fails with the system's reason, and that it falls silent once dropped. `Reports` supplies the
 * handler and collects names and errors under one lock, and the tests wait on it for a chosen
 * name. To check that something was not reported, a test first waits for a later change or for a
 * short pause.
 */
#include "platform/folder_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "core/test_folder.h"

namespace tansel::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

// What a watch reported: the changed names relative to the folder, and the errors.
class Reports {
 public:
  explicit Reports(fs::path folder) : folder_(std::move(folder)) {}

  FolderChangeHandler handler() {
    // The handler keeps a pointer to this object, so `Reports` must outlive the watch. The tests
    // ensure that by declaring it first, as locals are destroyed in reverse order.
    return [this](const Result<fs::path>& change) {
      const std::lock_guard lock(lock_);
      if (change) {
        // Stored relative to the folder, so an entry appears as "new.tansel", and one reported
        // from below would appear as "sub/inner.tansel".
        names_.push_back(change->lexically_relative(folder_).string());
      } else {
        errors_.push_back(change.error().display());
      }
      arrived_.notify_all();
    };
  }

  // The names reported until `last` was (waiting generously for it).
  std::vector<std::string> names_until(const std::string& last) {
    std::unique_lock lock(lock_);
    // The wait releases the lock so that the handler can add names. After 20 seconds the names
    // collected so far are returned anyway, so a missing report fails a check instead of hanging
    // the test.
    arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(names_.begin(), names_.end(), last) != names_.end();
    });
    return names_;
  }

  std::set<std::string> names() {
    const std::lock_guard lock(lock_);
    // A set, because one change may be reported more than once.
    return {names_.begin(), names_.end()};
  }

  std::vector<std::string> errors() {
    const std::lock_guard lock(lock_);
    return errors_;
  }

 private:
  fs::path folder_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::string> names_;
  std::vector<std::string> errors_;
};

TEST(FolderWatch, ReportsChangesOfTheFoldersOwnEntriesButNotReadsOrSubFolders) {
  TestFolder folder;
  write_file(folder / "read.tansel", "existing");
  write_file(folder / "meta.txt", "existing");
  fs::create_directories(folder / "sub");
  Reports reports(folder.path());
  auto watch = FolderWatch::start(folder.path(), reports.handler());
  ASSERT_TRUE(watch) << watch.error().display();

  // Reading must not count as a change; `read.tansel` is expected to be absent from the reports.
  EXPECT_EQ(read_file(folder / "read.tansel"), "existing");
  write_file(folder / "sub" / "inner.tansel", "inside");
  write_file(folder / "new.tansel", "new");
  // A rename inside the folder concerns two entries, and both the old and the new name have to be
  // reported.
  fs::rename(folder / "new.tansel", folder / "renamed.txt");
  ::chmod((folder / "meta.txt").c_str(), 0600);
  fs::remove(folder / "renamed.txt");
  // Written last as a marker: once "end" has been reported, the earlier changes have had their
  // turn, so the names that must not appear can be checked without a further pause.
  write_file(folder / "end", "");

  const std::vector<std::string> names = reports.names_until("end");
  const std::set<std::string> seen(names.begin(), names.end());
  for (const char* name : {"new.tansel", "renamed.txt", "meta.txt", "end"}) {
    EXPECT_TRUE(seen.count(name)) << name;
  }
  for (const char* name : {"read.tansel", "sub", "sub/inner.tansel", "inner.tansel"}) {
    EXPECT_FALSE(seen.count(name)) << name;
  }
  EXPECT_TRUE(reports.errors().empty());
}

TEST(FolderWatch, AFolderThatCannotBeWatchedFailsWithTheSystemsReason) {
  TestFolder folder;
  write_file(folder / "file", "");
  // Both failures come from `start` itself, not later through the handler, and the message carries
  // the full path before the system's reason.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {folder / "missing", "No such file or directory"},
      {folder / "file", "Not a directory"},
  };
  for (const auto& [path, reason] : cases) {
    auto watch = FolderWatch::start(path, [](const Result<fs::path>&) {});
    ASSERT_FALSE(watch) << path;
    EXPECT_EQ(watch.error().display(), "disk: " + path.string() + ": " + reason);
  }
}

TEST(FolderWatch, NothingIsReportedOnceTheWatchIsDropped) {
  TestFolder folder;
  Reports reports(folder.path());
  {
    auto watch = FolderWatch::start(folder.path(), reports.handler());
    ASSERT_TRUE(watch);
    write_file(folder / "before", "");
    // Waits until the watch has delivered a report, which shows that it was working before the
    // block ends and drops it.
    reports.names_until("before");
  }
  write_file(folder / "after", "");
  // No event can mark the absence of a report, so a stray one gets 200 ms to arrive before the
  // names are compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(reports.names(), std::set<std::string>{"before"});
}

}  // namespace
}  // namespace tansel::platform
