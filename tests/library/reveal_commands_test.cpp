/*
 * Checks what is handed to the file manager when the library, a book or a book's backups are to be
 * shown. The recorder takes the file manager's place and keeps the arguments of each call. Calls
 * reach it with a delay, so a test either waits for an expected number of them or pauses before
 * claiming there were none.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "library/commands.h"
#include "library/library_fixture.h"
#include "platform/reveal_recorder.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::kIdA;
using testing::RevealRecorder;
using Arguments = RevealRecorder::Arguments;

// A book whose name holds blanks and quotes; no session bus, so a book is shown by its
// folder through the recording stand-in of the file manager.
class RevealCommandsTest : public testing::LibraryTest {
 protected:
  // The socket path does not exist, so connecting to the bus fails and the reveal has to take the
  // folder route.
  void SetUp() override {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    add_book(root() / "A 'quoted' book.tansel", kIdA, "A");
    state_.library = load();
  }

  fs::path backups() const { return folder_ / "data" / "backups"; }

  LibraryState state_;
  RevealRecorder recorder_;
};

TEST_F(RevealCommandsTest, EachRevealShowsItsFolderAsOneArgument) {
  // This takes the book's file away along with the folder.
  fs::remove_all(root());
  ASSERT_TRUE(library_reveal(state_));
  EXPECT_TRUE(fs::is_directory(root())) << "the deleted library folder is made anew";
  // The book's file is gone too: its folder is still shown.
  ASSERT_TRUE(book_reveal(state_, kIdA));
  ASSERT_TRUE(book_reveal_backups(backups(), kIdA));
  // The backups folder of a book that has none yet is made, empty, so there is something to show.
  EXPECT_TRUE(fs::is_empty(backups() / std::string(kIdA)));
  std::vector<Arguments> expected = {
      {root().string()}, {root().string()}, {(backups() / std::string(kIdA)).string()}};
  // Order carries no meaning here, so the comparison is made on a sorted list; the library and the
  // book both give the root folder.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recorder_.wait_for_calls(3), expected);
}

TEST_F(RevealCommandsTest, FailuresStartNothing) {
  // The commands run while this table is being built, before the loop looks at their results.
  const struct {
    const char* name;
    Result<void> result;
    std::string text;
  } cases[] = {
      {"unknown book", book_reveal(state_, "nope"), "no book nope in the library"},
      {"backups of a bad id", book_reveal_backups(backups(), "../a"),
       "bad request: invalid book id ../a"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error().display(), c.text) << c.name;
  }
  // The id "../a" would lead out of the backups folder; it is refused before any folder is made.
  EXPECT_FALSE(fs::exists(backups()));
  // A call started by mistake would be recorded a little later, so an immediate check could miss
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(recorder_.calls().empty());
}

TEST_F(RevealCommandsTest, ALibraryFolderThatCannotBeMadeFailsTheReveal) {
  fs::remove_all(root());
  // A plain file under the folder's name keeps the folder from being created.
  testing::write_file(root(), "a file where the folder belongs");
  const Result<void> revealed = library_reveal(state_);
  ASSERT_FALSE(revealed);
  EXPECT_EQ(revealed.error().kind(), AppError::Kind::Io);
}

}  // namespace
}  // namespace tansel::library
