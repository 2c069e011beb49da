/*
 * Checks how folders and files are handed to the file manager, with a `RevealRecorder` collecting
 * the arguments of each start. The fixture points the session bus at a path without a bus, so
 * showing a file falls back to opening its folder. The recorder has to exist before the first
 * call, and because the programs run as separate processes, results are fetched by waiting for a
 * number of calls or lines. The last two tests cover a file manager that cannot be started and the
 * reaping of those that were.
 */
#include "platform/file_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "core/test_folder.h"
#include "platform/reveal_recorder.h"

namespace tansel::platform {
namespace {

namespace fs = std::filesystem;
using testing::RevealRecorder;
using testing::StderrFile;
using testing::TestFolder;
using Arguments = RevealRecorder::Arguments;

// Without a session bus no file manager answers ShowItems, so a file's folder is opened.
class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1); }
};

TEST_F(FileManagerTest, EachFolderReachesTheFileManagerAsOneArgument) {
  TestFolder folder;
  // These names would be split, expanded or taken as options if they went through a shell or were
  // passed on unguarded. Each has to arrive as exactly one argument, byte for byte.
  const std::vector<fs::path> folders = {
      folder / "plain",
      folder / "with blanks  and  more",
      folder / "quotes \"double\" 'single' `back` $HOME;|&",
      folder / "-leading-dash",
      folder / "\xc3\x89t\xc3\xa9 \xe2\x80\x94 line\nbreak",
  };
  const RevealRecorder recorder;
  std::vector<Arguments> expected;
  for (const fs::path& path : folders) {
    fs::create_directories(path);
    open_folder_in_file_manager(path);
    expected.push_back({path.string()});
  }
  // The processes may finish in any order, so the expected calls are sorted to match a sorted list
  // of recorded ones.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recorder.wait_for_calls(expected.size()), expected);
}

TEST_F(FileManagerTest, ARelativePathArrivesAbsoluteSoADashIsNeverAnOption) {
  TestFolder folder;
  fs::create_directories(folder / "-x");
  const fs::path before = fs::current_path();
  // The working directory belongs to the whole process, so it is changed only around the call and
  // put back before the check.
  fs::current_path(folder.path());
  const RevealRecorder recorder;
  open_folder_in_file_manager("-x");
  fs::current_path(before);
  // An absolute path begins with a slash, so the leading dash of `-x` can no longer be read as an
  // option.
  EXPECT_EQ(recorder.wait_for_calls(1), std::vector<Arguments>{{(folder / "-x").string()}});
}

TEST_F(FileManagerTest, WithoutAFileManagerOnTheBusAFileIsShownByItsFolder) {
  TestFolder folder;
  testing::write_file(folder / "Book 'one'.tansel", "x");
  const RevealRecorder recorder;
  reveal_in_file_manager(folder / "Book 'one'.tansel");
  // A file that is gone still shows its folder.
  reveal_in_file_manager(folder / "sub" / "gone.tansel");
  // `sub` was never created, yet it is still passed on: the folder is derived from the path and
  // not looked up on disk.
  EXPECT_EQ(recorder.wait_for_calls(2),
            (std::vector<Arguments>{{folder.path().string()}, {(folder / "sub").string()}}));
}

TEST_F(FileManagerTest, AMissingFileManagerIsOneLineOnStandardError) {
  TestFolder folder;
  const RevealRecorder no_file_manager(false);
  const StderrFile stderr_file;
  open_folder_in_file_manager(folder / "a b");
  reveal_in_file_manager(folder / "c d.tansel");
  // Waits for two lines, one for each failed start, before the text is searched. The messages
  // differ: opening a folder names the folder itself, while revealing a file says "the folder of"
  // and names the file.
  const std::string text = stderr_file.wait_for_lines(2);
  EXPECT_NE(text.find("the folder " + (folder / "a b").string() +
                      " could not be opened: No such file or directory\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the folder of " + (folder / "c d.tansel").string() +
                      " could not be opened: No such file or directory\n"),
            std::string::npos)
      << text;
}

TEST_F(FileManagerTest, EveryStartedFileManagerIsWaitedFor) {
  TestFolder folder;
  const RevealRecorder recorder;
  open_folder_in_file_manager(folder.path());
  reveal_in_file_manager(folder / "x.tansel");
  // Both starts must be confirmed first. Otherwise the list of children could be empty simply
  // because nothing had been started yet.
  ASSERT_EQ(recorder.wait_for_calls(2).size(), 2u);
  // Once the stand-ins have ended, their reapers leave no zombie behind.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A process that has ended stays in its parent's list until it is waited for, so an empty list
  // shows that both were reaped. Polling allows up to 20 seconds and stops as soon as the list is
  // empty.
  while (!testing::child_processes().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(testing::child_processes().empty());
}

}  // namespace
}  // namespace tansel::platform
