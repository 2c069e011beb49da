/*
 * Exports clean copies of a book into temporary folders and examines what lies on disk afterwards.
 * Successful exports are read back through the library's own reader, so a copy is shown to open as
 * a book. Refused and failed ones are judged by their error and by the folder, which must hold
 * nothing new.
 */
#include "export/clean_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/test_folder.h"
#include "library/book_files.h"
#include "library/file_names.h"
#include "library/zip_bytes.h"

namespace tansel::exports {
namespace {

namespace fs = std::filesystem;
using tansel::testing::book_manifest;
using tansel::testing::bytes_of;
using tansel::testing::file_id;

// A directory iterator gives entries in no set order, so they are sorted to be comparable with a
// fixed list. It throws when the folder doesn't exist.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CleanCopy, WritesANewBookFileOfTheThreeEntriesIntoExports) {
  tansel::testing::TestFolder folder;
  const fs::path root = folder.path() / "Tansel";  // not there yet: made with Exports
  const auto manifest = book_manifest("c0ffee-1", "The Salt Road (clean)");
  auto path = export_book_copy(root, manifest, bytes_of("shallow snapshot"));
  ASSERT_TRUE(path) << path.error().display();
  EXPECT_EQ(*path, root / "Exports" / "The Salt Road (clean).tansel");

  const std::string bytes = tansel::testing::read_file(*path);
  // Compared as a list, so the order of the entries counts too: mimetype comes first.
  EXPECT_EQ(tansel::testing::entry_names(bytes),
            (std::vector<std::string>{"mimetype", "manifest.json", "book.loro"}));
  auto read = library::read_book_snapshot(*path);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->manifest, manifest);
  EXPECT_EQ(std::string(read->snapshot.begin(), read->snapshot.end()), "shallow snapshot");
  // The whole listing is compared, so a temporary file left beside the finished copy would fail
  // here.
  EXPECT_EQ(names_in(root / "Exports"), std::vector<std::string>{"The Salt Road (clean).tansel"});
}

// A copy opened as a book and written in must survive the next clean copy of the same title.
TEST(CleanCopy, NeverReplacesAnEarlierCopyButTakesTheNextFreeName) {
  tansel::testing::TestFolder folder;
  std::vector<fs::path> paths;
  // The title stays the same and only the id changes, so the id inside each file tells which
  // export wrote it.
  for (const char* id : {"first", "second", "third"}) {
    auto path = export_book_copy(folder.path(), book_manifest(id, "Dust (clean)"), bytes_of(id));
    ASSERT_TRUE(path) << path.error().display();
    paths.push_back(*path);
  }
  const fs::path exports = folder.path() / "Exports";
  EXPECT_EQ(paths, (std::vector<fs::path>{exports / "Dust (clean).tansel",
                                          exports / "Dust (clean) 2.tansel",
                                          exports / "Dust (clean) 3.tansel"}));
  // Read only after all three exports, so a later copy written over an earlier one would show as a
  // wrong id.
  EXPECT_EQ(file_id(paths[0]), "first");
  EXPECT_EQ(file_id(paths[1]), "second");
  EXPECT_EQ(file_id(paths[2]), "third");
}

TEST(CleanCopy, NamesTheFileByTheSafeNameOfTheTitleAsReceived) {
  tansel::testing::TestFolder folder;
  // The title holds a leading space, a slash and other signs that are awkward in file names. The
  // expected name comes from safe_file_name itself, so this ties the export to that function and
  // not to one spelling.
  auto path =
      export_book_copy(folder.path(), book_manifest("a-1", " What? / Why: (net)"), bytes_of("s"));
  ASSERT_TRUE(path) << path.error().display();
  EXPECT_EQ(path->filename().string(), library::safe_file_name(" What? / Why: (net)") + ".tansel");
}

TEST(CleanCopy, RefusesABadManifestBeforeCreatingAnything) {
  struct Case {
    const char* what;
    library::Manifest manifest;
    const char* error;
  };
  // U+3000 is the ideographic space, so blank means more than ASCII white space. The second case
  // is wrong in two ways and expects the title's message: the title is checked before the format.
  const std::vector<Case> cases = {
      {"a blank title", book_manifest("a-1", " \t\u3000"), "bad request: the copy has no title"},
      {"a blank title in a newer format", book_manifest("a-1", "  ", 2),
       "bad request: the copy has no title"},
      {"a newer format", book_manifest("a-1", "Dust", 2),
       "bad request: the copy asks for a newer Tansel than this one"},
      {"an id with a space", book_manifest("a 1", "Dust"), "bad request: invalid id a 1"},
      {"an empty id", book_manifest("", "Dust"), "bad request: invalid id "},
      {"an id with a path", book_manifest("../a", "Dust"), "bad request: invalid id ../a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so an Exports folder made by one can't be blamed on the next.
    tansel::testing::TestFolder folder;
    auto path = export_book_copy(folder.path(), c.manifest, bytes_of("s"));
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().display(), c.error);
    EXPECT_FALSE(fs::exists(folder.path() / "Exports"));
  }
}

TEST(CleanCopy, ReportsAnExportsFolderThatCannotBeMadeAndLeavesNothingBehind) {
  tansel::testing::TestFolder folder;
  // A plain file under the folder's name makes the creation fail whatever rights the test runs
  // with, which a read-only folder would not do for root.
  tansel::testing::write_file(folder.path() / "Exports", "a file, not a folder");
  auto path = export_book_copy(folder.path(), book_manifest("a-1", "Dust"), bytes_of("s"));
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().kind(), AppError::Kind::Io);
  // Only the file put there by the test remains.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"Exports"});
}

}  // namespace
}  // namespace tansel::exports
