// Reading a book for someone other than its editor: the snapshot, and not one byte written.
#include <gtest/gtest.h>

#include <map>

#include "library/commands.h"
#include "library/library_fixture.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::kIdA;
using testing::kIdC;
using testing::read_file;
using testing::text_of;
using testing::write_book;
using testing::write_file;

// The fixture keeps one good book, A.tansel, in the library folder and a loaded library in state_.
// The data folder with backups and journal stands beside the tests' other folders under folder_,
// so one walk can cover either part or the whole.
class ReadCommandTest : public testing::LibraryTest {
 protected:
  void SetUp() override {
    add_book(root() / "A.tansel", kIdA, "A");
    state_.library = load();
    state_.library.backups_folder = backups();
  }

  fs::path data() const { return folder_ / "data"; }
  fs::path backups() const { return data() / "backups"; }

  // Every file below the folder with its bytes.
  static std::map<std::string, std::string> tree(const fs::path& folder) {
    // The map sorts by path, so two walks compare equal whatever order the file system lists
    // entries in.
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
      // Folders get an entry of their own, so a newly made empty folder shows up as a difference
      // too.
      files[item.path().string()] = item.is_regular_file() ? read_file(item.path()) : "<folder>";
    }
    return files;
  }

  LibraryState state_;
};

TEST_F(ReadCommandTest, TwentyReadsAnswerTheSnapshotAndChangeNoFile) {
  // An earlier opening by the writer left a copy; a journal with content would be copied too.
  ASSERT_TRUE(book_open(state_, backups(), data() / "journal", kIdA));
  fs::create_directories(data() / "journal");
  // The explicit length of 11 keeps the zero bytes; built from the literal alone, the string would
  // end after the first byte.
  write_file(data() / "journal" / (std::string(kIdA) + ".journal"),
             std::string("\x03\0\0\0abc\0\0\0\0", 11));
  const auto library_before = tree(root());
  const auto data_before = tree(data());
  // Without this check two empty trees would compare equal and prove nothing.
  ASSERT_FALSE(data_before.empty());

  for (int read = 0; read < 20; ++read) {
    const auto snapshot = book_read(state_, kIdA);
    ASSERT_TRUE(snapshot) << snapshot.error().display();
    EXPECT_EQ(text_of(*snapshot), "snapshot");
  }
  EXPECT_EQ(tree(root()), library_before);
  EXPECT_EQ(tree(data()), data_before) << "the index, the journal or the backups changed";
}

TEST_F(ReadCommandTest, RefusalsAreTheOpeningsAndWriteNothing) {
  const std::string id(kIdA);
  // Each prepare spoils the book file in its own way, or leaves it alone when the id itself is the
  // problem.
  const struct {
    const char* what;
    std::string id;
    std::function<void()> prepare;
    std::string error;
  } cases[] = {
      {"an unknown id", "nobody", [] {}, "no book nobody in the library"},
      {"a file that carries another id", id,
       [this] { write_book(root() / "A.tansel", testing::book_manifest(std::string(kIdC), "A")); },
       "no book " + id + " in the library"},
      {"a file of a newer format", id, [this] { add_book(root() / "A.tansel", kIdA, "A", 2); },
       "this book uses format 2, this Tansel knows up to 1"},
      {"a missing file", id, [this] { fs::remove(root() / "A.tansel"); }, "disk: *"},
  };
  for (const auto& c : cases) {
    c.prepare();
    // Taken after prepare, so only what book_read does can make a difference.
    const auto before = tree(folder_.path());
    const auto snapshot = book_read(state_, c.id);
    ASSERT_FALSE(snapshot) << c.what;
    const std::string shown = snapshot.error().display();
    // A trailing star asks for a prefix match, because the rest of a disk error is the system's
    // wording: "disk: *" compares the six characters "disk: ".
    if (c.error.ends_with('*')) {
      EXPECT_TRUE(shown.starts_with(c.error.substr(0, c.error.size() - 1)))
          << c.what << ": " << shown;
    } else {
      EXPECT_EQ(shown, c.error) << c.what;
    }
    EXPECT_EQ(tree(folder_.path()), before) << c.what;
    // Puts the good book back, so that the next case does not inherit a foreign, newer or missing
    // file.
    add_book(root() / "A.tansel", kIdA, "A");
  }
}

}  // namespace
}  // namespace tansel::library
