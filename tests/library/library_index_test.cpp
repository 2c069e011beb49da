/*
 * Checks how the library's list of books follows the files in its folder and is mirrored in
 * library.json. Tests put files in place with add_book, load the library, change the disk behind
 * its back, then call scan_library or reconcile_library and compare the entries, the ids inside
 * the files and the index text. A book is recognised by the id in its file, not by its path, and
 * that explains most results for renames, copies and replaced files. The later tests cover
 * registering, removing and finding single books, and what stays unchanged when a step fails.
 */
#include "library/library_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <set>

#include "core/ids.h"
#include "core/test_folder.h"
#include "library/book_files.h"
#include "library/library_fixture.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using tansel::new_id;
using testing::book_manifest;
using testing::file_id;
using testing::kIdA;
using testing::kIdB;
using testing::kIdC;
using testing::LibraryTest;
using testing::read_file;
using testing::TestFolder;
using testing::text_of;
using testing::write_book;
using testing::write_file;

TEST_F(LibraryTest, AnEmptyLibraryIsWrittenAsAnIndexWithNoBooks) {
  const Library library = load();
  EXPECT_TRUE(library.books.empty());
  EXPECT_FALSE(library.backups_folder);
  // Nothing made the folder before, so the load itself did.
  EXPECT_TRUE(fs::is_directory(root()));
  // The exact text pins the two-space indent and the absence of a newline at the end.
  EXPECT_EQ(index_text(), "{\n  \"version\": 1,\n  \"books\": []\n}");
}

// The books are added in reverse, so the expected order cannot come from the order of creation.
TEST_F(LibraryTest, TheFirstScanKeepsVisibleBookFilesInNameOrder) {
  add_book(root() / "b.tansel", kIdB, "b");
  add_book(root() / "A.tansel", kIdA, "A");
  add_book(root() / ".hidden.tansel", kIdC, "hidden");
  const Library library = load();
  ASSERT_EQ(file_names(library), (std::vector<std::string>{"A.tansel", "b.tansel"}));
  EXPECT_EQ(library.books[0].id, kIdA);
  EXPECT_EQ(library.books[0].path, root() / "A.tansel");
  EXPECT_EQ(library.books[0].manifest, book_manifest(std::string(kIdA), "A"));
  EXPECT_FALSE(library.books[0].missing);
  EXPECT_FALSE(library.books[1].missing);
  auto index = parse_index(index_text());
  ASSERT_TRUE(index);
  // What was written parses back to the very entries held in memory.
  EXPECT_EQ(index->books, library.books);
}

// Plain comparison without regard to language: the space (0x20) puts "Book 2.tansel" before
// "Book.tansel", whose dot is 0x2E, and capital B (0x42) comes before small a (0x61).
TEST_F(LibraryTest, NamesSortByCodePoints) {
  for (const auto& [name, id] : std::vector<std::pair<std::string, std::string_view>>{
           {"apple.tansel", kIdA}, {"Book.tansel", kIdB}, {"Book 2.tansel", kIdC}}) {
    add_book(root() / name, id, name);
  }
  // É is U+00C9, above all of ASCII, so this name comes last; a sort by language would put it
  // between "Book" and other letters.
  add_book(root() / "\xc3\x89t\xc3\xa9.tansel", "d0000000-0000-4000-8000-000000000004", "Été");
  EXPECT_EQ(file_names(load()), (std::vector<std::string>{"Book 2.tansel", "Book.tansel",
                                                          "apple.tansel", "Été.tansel"}));
}

TEST_F(LibraryTest, PassesOverWhatIsNotABookFile) {
  add_book(root() / "A.tansel", kIdA, "A");
  // Each maker gets the path and creates what it likes there: a file, a folder or a link. The two
  // books with a capitalised extension are sound inside, so only the case of their extension can
  // rule them out.
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> others = {
      {"x.TANSEL",
       [&](const fs::path& p) { write_book(p, book_manifest(std::string(kIdB), "x")); }},
      {"x.Tansel",
       [&](const fs::path& p) { write_book(p, book_manifest(std::string(kIdB), "x")); }},
      {"notes.txt", [](const fs::path& p) { write_file(p, "notes"); }},
      {"y.tansel", [](const fs::path& p) { fs::create_directory(p); }},
      {"z.tansel", [](const fs::path& p) { write_file(p, "not a zip archive"); }},
      {"dangling.tansel", [&](const fs::path& p) { fs::create_symlink(root() / "nowhere", p); }},
      {"epub.tansel",
       [&](const fs::path& p) {
         // A well-formed archive with the wrong mimetype, which shows that opening as an archive
         // is not enough to be a book.
         const ArchiveEntry entries[] = {{"mimetype", testing::bytes_of("application/epub+zip")}};
         ASSERT_TRUE(write_archive_atomic(p, entries, std::nullopt));
       }},
  };
  for (const auto& [name, make] : others) make(root() / name);
  const Library library = load();
  EXPECT_EQ(file_names(library), std::vector<std::string>{"A.tansel"});
}

TEST_F(LibraryTest, ABookFileBehindALinkIsKeptUnderTheLinksName) {
  add_book(outside() / "Real.tansel", kIdA, "Real");
  // add_book only made the outside folder here, and a link cannot be created in a folder that does
  // not exist.
  fs::create_directories(root());
  fs::create_symlink(outside() / "Real.tansel", root() / "Link.tansel");
  const Library library = load();
  ASSERT_EQ(library.books.size(), 1u);
  // A scan keeps the path as it found it. register_book_file differs: it stores the canonical
  // path.
  EXPECT_EQ(library.books[0].path, root() / "Link.tansel");
}

TEST_F(LibraryTest, AFileNameThatIsNotUtf8IsPassedOverWithOneLine) {
  add_book(root() / "A.tansel", kIdA, "A");
  // The byte 0xFF never occurs in UTF-8. The message shows it as U+FFFD, the bytes EF BF BD, so
  // the line itself stays valid text.
  add_book(root() / "bad\xff.tansel", kIdB, "bad");
  ::testing::internal::CaptureStderr();
  const Library library = load();
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(file_names(library), std::vector<std::string>{"A.tansel"});
  EXPECT_EQ(diagnostics,
            "library: passed over a book file whose name is not UTF-8: bad\xef\xbf\xbd.tansel\n");
  // Index paths are JSON strings, which must be UTF-8; the skipped name has not spoiled the file.
  EXPECT_TRUE(parse_index(index_text()));
}

TEST_F(LibraryTest, ACopyMadeOutsideGetsANewIdWrittenIntoItsFile) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  fs::copy_file(root() / "A.tansel", root() / "A - copy.tansel");
  EXPECT_EQ(reconcile_library(library), true);
  // "A - copy.tansel" sorts before "A.tansel", yet the original keeps its id and its first place:
  // an entry already known at its path wins over name order.
  ASSERT_EQ(file_names(library), (std::vector<std::string>{"A.tansel", "A - copy.tansel"}));
  const Entry& original = library.books[0];
  const Entry& copy = library.books[1];
  EXPECT_EQ(original.id, kIdA);
  EXPECT_EQ(file_id(root() / "A.tansel"), kIdA);
  EXPECT_NE(copy.id, kIdA);
  EXPECT_EQ(file_id(root() / "A - copy.tansel"), copy.id);
  EXPECT_TRUE(tansel::is_safe_id(copy.id));
  // Only the id of the copy changes.
  Manifest expected = book_manifest(copy.id, "A");
  EXPECT_EQ(copy.manifest, expected);
  // Giving the copy its id rewrites its file, and the snapshot must come through that unchanged.
  EXPECT_EQ(text_of(read_book_snapshot(copy.path)->snapshot), "snapshot");
  EXPECT_FALSE(original.missing);
  EXPECT_FALSE(copy.missing);
  // The new id is now in the file, so a second pass finds no duplicate and nothing to change.
  EXPECT_EQ(reconcile_library(library), false);
}

// Neither file is known yet, so name order decides. The files are created the other way round to
// show that age plays no part.
TEST_F(LibraryTest, OfTwoFilesWithOneNewIdTheFirstByNameKeepsIt) {
  add_book(root() / "Second.tansel", kIdA, "A");
  add_book(root() / "First.tansel", kIdA, "A");
  const Library library = load();
  ASSERT_EQ(file_names(library), (std::vector<std::string>{"First.tansel", "Second.tansel"}));
  EXPECT_EQ(library.books[0].id, kIdA);
  EXPECT_NE(library.books[1].id, kIdA);
  EXPECT_EQ(file_id(root() / "Second.tansel"), library.books[1].id);
}

// Enough files for the reads to be shared out: the order, the copies and the files that are
// not books come out as in a small folder.
TEST_F(LibraryTest, ALargeFolderIsScannedLikeASmallOne) {
  std::vector<std::string> expected_names;
  std::vector<std::string> original_ids;
  // In every ten files the one ending in 9 is no book and the one ending in 5 is a copy of the
  // file before it. That makes 15 non-books, 15 copies and 120 originals, so 135 entries.
  for (int i = 0; i < 150; ++i) {
    char name[32];
    // The number is padded to three digits so that name order equals the order of the loop;
    // without it "Book 10" would come before "Book 2".
    std::snprintf(name, sizeof name, "Book %03d.tansel", i);
    if (i % 10 == 9) {
      write_file(root() / name, "not a book");
      continue;
    }
    if (i % 10 == 5) {
      // The last expected name is the file just before, as Book 004 is for Book 005. The original
      // therefore sorts first and keeps the id.
      fs::copy_file(root() / expected_names.back(), root() / name);
    } else {
      original_ids.push_back(new_id());
      add_book(root() / name, original_ids.back(), name);
    }
    expected_names.push_back(name);
  }
  Library library = load();
  ASSERT_EQ(file_names(library), expected_names);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < library.books.size(); ++i) {
    const Entry& entry = library.books[i];
    EXPECT_FALSE(entry.missing) << entry.path;
    EXPECT_EQ(file_id(entry.path), entry.id) << entry.path;
    ids.insert(entry.id);
  }
  // A set drops duplicates, so equal sizes mean that each entry has an id of its own.
  EXPECT_EQ(ids.size(), library.books.size());
  // Together with the check above, this shows that the copies took the new ids and no original
  // lost its own.
  for (const std::string& id : original_ids) EXPECT_TRUE(ids.contains(id)) << id;
  EXPECT_EQ(reconcile_library(library), false);
}

TEST_F(LibraryTest, ARenameMadeOutsideKeepsTheEntryAndItsId) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  fs::rename(root() / "A.tansel", root() / "B.tansel");
  EXPECT_EQ(reconcile_library(library), true);
  // One entry, not a missing one beside a new one: the id in the renamed file leads back to the
  // old entry.
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_EQ(library.books[0].id, kIdA);
  EXPECT_EQ(library.books[0].path, root() / "B.tansel");
  EXPECT_FALSE(library.books[0].missing);
  EXPECT_EQ(file_id(root() / "B.tansel"), kIdA);
}

TEST_F(LibraryTest, ABookMovedOutIsMissingUntilItComesBack) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  fs::rename(root() / "A.tansel", outside() / "A.tansel");
  EXPECT_EQ(reconcile_library(library), true);
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_TRUE(library.books[0].missing);
  // The missing state is written to the index too, not only held in memory.
  EXPECT_NE(index_text().find("\"missing\": true"), std::string::npos);
  // The book is still away, but that is already recorded, so nothing counts as changed.
  EXPECT_EQ(reconcile_library(library), false);
  fs::rename(outside() / "A.tansel", root() / "A.tansel");
  EXPECT_EQ(reconcile_library(library), true);
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_FALSE(library.books[0].missing);
}

TEST_F(LibraryTest, AFileReplacedByAnotherBookGivesThatBookItsOwnEntry) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  // Same path, different id: the file now holds another book. The old entry must not take over
  // that book's manifest, so it stays as missing and the new book is added behind it.
  add_book(root() / "A.tansel", kIdB, "Other");
  EXPECT_EQ(reconcile_library(library), true);
  ASSERT_EQ(library.books.size(), 2u);
  EXPECT_EQ(library.books[0].id, kIdA);
  EXPECT_TRUE(library.books[0].missing);
  EXPECT_EQ(library.books[1].id, kIdB);
  EXPECT_EQ(library.books[1].path, root() / "A.tansel");
  EXPECT_FALSE(library.books[1].missing);
  EXPECT_EQ(file_id(root() / "A.tansel"), kIdB);
}

// A newer format is no reason to pass the file over: it is listed, with its format as read and a
// flag.
TEST_F(LibraryTest, ABookOfANewerFormatIsListedAsTooNew) {
  add_book(root() / "New.tansel", kIdA, "New", 2);
  const Library library = load();
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_TRUE(library.books[0].too_new);
  EXPECT_EQ(library.books[0].manifest.format, 2u);
}

TEST_F(LibraryTest, TheIndexOrderIsKeptAndNewBooksComeLast) {
  add_book(root() / "A.tansel", kIdA, "A");
  add_book(root() / "B.tansel", kIdB, "B");
  // The index lists B before A, against name order, and "0.tansel" would sort ahead of both. The
  // expected result therefore needs the stored order first and the newcomer last.
  Index index;
  for (const auto& [name, id] :
       std::vector<std::pair<std::string, std::string_view>>{{"B", kIdB}, {"A", kIdA}}) {
    index.books.push_back(Entry{std::string(id), root() / (name + ".tansel"),
                                book_manifest(std::string(id), name), false, false});
  }
  // No load has run yet, so the folder for the index has to be made by hand.
  fs::create_directories(index_path().parent_path());
  write_file(index_path(), *write_index(index, JsonStyle::Pretty));
  add_book(root() / "0.tansel", kIdC, "0");
  EXPECT_EQ(file_names(load()), (std::vector<std::string>{"B.tansel", "A.tansel", "0.tansel"}));
}

TEST_F(LibraryTest, AnIndexThatCannotBeUsedIsRebuiltFromTheFolder) {
  // A scan of the folder cannot find this book, so its presence after a load proves that the index
  // was used.
  const Entry outside_entry{std::string(kIdB), outside() / "Far.tansel",
                            book_manifest(std::string(kIdB), "Far"), false, false};
  add_book(outside_entry.path, kIdB, "Far");
  const std::string good_entry = *write_entry(outside_entry, JsonStyle::Compact);
  // Each text but the last two carries the good entry, which must vanish with the rest: one broken
  // entry or a wrong version discards the whole index.
  const std::vector<std::pair<std::string, std::string>> indexes = {
      {"version 2", "{\"version\":2,\"books\":[" + good_entry + "]}"},
      {"an entry without manifest",
       "{\"version\":1,\"books\":[" + good_entry + ",{\"id\":\"x\",\"path\":\"/x\"}]}"},
      {"no version", "{\"books\":[" + good_entry + "]}"},
      {"not JSON", "{\"version\":1,\"books\":["},
      {"empty", ""},
  };
  add_book(root() / "A.tansel", kIdA, "A");
  fs::create_directories(index_path().parent_path());
  for (const auto& [what, text] : indexes) {
    write_file(index_path(), text);
    // The load also replaces the broken index, so each round writes its own text first.
    const Library library = load();
    EXPECT_EQ(file_names(library), std::vector<std::string>{"A.tansel"}) << what;
    EXPECT_EQ(parse_index(index_text())->books, library.books) << what;
  }
  // The control: a usable index keeps the book outside the folder.
  write_file(index_path(), "{\"version\":1,\"books\":[" + good_entry + "]}");
  // The same entry under a valid version is kept, and the folder's own book is appended after it.
  EXPECT_EQ(file_names(load()), (std::vector<std::string>{"Far.tansel", "A.tansel"}));
}

TEST_F(LibraryTest, AScanThatChangesNothingAnswersFalseAndStillWritesTheIndex) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  fs::remove(index_path());
  // The answer tells whether the entries changed; restoring the lost index file does not count.
  EXPECT_EQ(reconcile_library(library), false);
  EXPECT_TRUE(fs::exists(index_path()));
}

TEST_F(LibraryTest, EveryScanWritesTheIndexEvenWhenNothingChanged) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  const auto inode_of = [&] {
    struct stat info {};
    // Zero stands for a file that cannot be read, so a failed stat does not pass for an inode
    // number.
    return ::stat(index_path().c_str(), &info) == 0 ? info.st_ino : 0;
  };
  // Twice, so that the second scan follows one that already wrote an identical index.
  for (int i = 0; i < 2; ++i) {
    const auto before = inode_of();
    ASSERT_TRUE(scan_library(library));
    // Each atomic write renames a new file over the old one.
    EXPECT_NE(inode_of(), before);
  }
}

TEST_F(LibraryTest, TheIndexIsWrittenAgainWhenItsFileNoLongerHoldsWhatWasWritten) {
  add_book(root() / "A.tansel", kIdA, "A");
  // Loads only for the index it writes; the library is dropped and the text kept as the reference
  // for every case below.
  const std::string written = [&] {
    load();
    return index_text();
  }();
  auto index = parse_index(written);
  ASSERT_TRUE(index);
  // The same content in other bytes, which a comparison of parsed indexes would take for
  // unchanged.
  const std::string compact = *write_index(*index, JsonStyle::Compact);
  std::string extra_key = written;
  // Placed before the first "id", so the key lands inside the first book's entry. The check below
  // makes sure the text is still a usable index, so the rewrite cannot be explained by a rebuild.
  extra_key.insert(extra_key.find("\"id\""), "\"note\": 1,\n      ");
  ASSERT_TRUE(parse_index(extra_key));
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"removed", [&] { fs::remove(index_path()); }},
      {"emptied", [&] { write_file(index_path(), ""); }},
      {"compact", [&] { write_file(index_path(), compact); }},
      {"with an extra key", [&] { write_file(index_path(), extra_key); }},
  };
  for (const auto& [what, change] : changes) {
    // Changed under a running library, and before a start-up.
    Library library = load();
    change();
    ASSERT_TRUE(scan_library(library)) << what;
    EXPECT_EQ(index_text(), written) << what;
    // The scan has just repaired the file, so the change is made again for the load to find.
    change();
    load();
    EXPECT_EQ(index_text(), written) << what;
  }
}

// 622 bytes on disk and 200 KB of nested lists once inflated: reading it must refuse it, not
// recurse through it.
TEST_F(LibraryTest, ABookWhoseManifestNestsTooDeeplyIsPassedOverLikeAnyDamagedBook) {
  const fs::path deep = root() / "Deep.tansel";
  add_book(root() / "A.tansel", kIdA, "A");
  // The folder exists already because add_book made it for the first book.
  fs::copy_file(fs::path(TANSEL_FIXTURES) / "archive" / "deep-manifest.tansel", deep);
  ::testing::internal::CaptureStderr();
  Library library = load();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "library: passed over Deep.tansel: manifest: nesting deeper than 256 levels at byte "
            "333\n");
  EXPECT_EQ(file_names(library), (std::vector<std::string>{"A.tansel"}));
  // A scan reports the damaged book on stderr and goes on; asking for that one file returns the
  // same error to the caller.
  const auto registered = register_book_file(library, deep);
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error().display(), "manifest: nesting deeper than 256 levels at byte 333");
}

// Such an id would name the book's journal and backups folder: the book could be listed but
// never opened, so its file gets a fresh id as a copy does.
TEST_F(LibraryTest, ABookFileWithAnIdThatCannotNameFilesGetsAFreshOne) {
  for (const std::string bad : {"../../escape", "a b", ""}) {
    SCOPED_TRACE(bad);
    // All the ids share one fixture, so files and index of the round before are cleared away.
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    const fs::path path = root() / "Bad.tansel";
    add_book(path, bad, "Bad");
    add_book(root() / "Good.tansel", kIdA, "Good");
    // An index that already lists the book under its old id: the entry follows the file.
    fs::create_directories(index_path().parent_path());
    const Entry listed{bad, path, book_manifest(bad, "Bad"), false, false};
    write_file(index_path(), *write_index(Index{1, {listed}}, JsonStyle::Pretty));
    Library library = load();
    // Two entries, not three: the listed one is brought up to date instead of gaining a second
    // entry for the same file.
    ASSERT_EQ(library.books.size(), 2u);
    const Entry& entry = library.books[0];
    EXPECT_TRUE(is_safe_id(entry.id));
    EXPECT_EQ(entry.path, path);
    EXPECT_FALSE(entry.missing);
    // The fresh id is in the file as well as in the entry; otherwise the next scan would meet the
    // bad id again.
    EXPECT_EQ(file_id(path), entry.id);
    EXPECT_EQ(entry.manifest.title, "Bad");
    ASSERT_TRUE(scan_library(library));
    EXPECT_EQ(library.books[0].id, entry.id) << "the fresh id is given once";
  }
}

TEST_F(LibraryTest, ReconcileSeesAChangeMadeInsideAFile) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  // Id and path stay the same and only the title differs, so the change is found by reading the
  // manifest.
  add_book(root() / "A.tansel", kIdA, "A, edited elsewhere");
  EXPECT_EQ(reconcile_library(library), true);
  EXPECT_EQ(library.books[0].manifest.title, "A, edited elsewhere");
}

TEST_F(LibraryTest, AnEntryOutsideTheFolderIsKeptAndMarkedMissingWhenItsFileGoes) {
  add_book(outside() / "Far.tansel", kIdB, "Far");
  Library library = load();
  ASSERT_TRUE(register_book_file(library, outside() / "Far.tansel"));
  // The book is not in the scanned folder, but its file still exists where the entry says, so it
  // is neither dropped nor marked missing.
  EXPECT_EQ(reconcile_library(library), false);
  fs::remove(outside() / "Far.tansel");
  EXPECT_EQ(reconcile_library(library), true);
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_TRUE(library.books[0].missing);
}

TEST_F(LibraryTest, ScanFailuresLeaveTheEntriesAsTheyWere) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  const std::vector<Entry> before = library.books;
  // With the whole folder gone the scan fails instead of marking every book missing, as would
  // happen if it were treated as empty.
  fs::remove_all(root());
  const auto scanned = scan_library(library);
  ASSERT_FALSE(scanned);
  EXPECT_EQ(scanned.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(library.books, before);
}

TEST_F(LibraryTest, LoadFailsWhenTheFolderCannotBeMade) {
  // A regular file stands where a parent folder is needed, so creating the library folder must
  // fail.
  write_file(folder_ / "file", "");
  const auto library = load_library(folder_ / "file" / "Tansel", index_path());
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error().kind(), AppError::Kind::Io);
}

// library.json only mirrors the scan: a start whose index cannot be written (a folder in its
// place, or no folder for it) still has the library, says so in one line, and writes nothing
// into what stands in the way.
TEST_F(LibraryTest, AnIndexThatCannotBeWrittenDoesNotStopTheLoad) {
  add_book(root() / "A.tansel", kIdA, "A");
  write_file(folder_ / "file", "");
  fs::create_directories(index_path());
  // Gives the folder in the index's place some content, so the check at the end can tell whether
  // the load disturbed it.
  write_file(index_path() / "inside", "kept");
  // Two obstacles: in the first the parent is a regular file, in the second the target itself is a
  // folder. The system's wording differs between them, so only the start of the message is
  // compared.
  for (const fs::path& index : {folder_ / "file" / "library.json", index_path()}) {
    ::testing::internal::CaptureStderr();
    const auto library = load_library(root(), index);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(library) << library.error().display();
    EXPECT_EQ(file_names(*library), std::vector<std::string>{"A.tansel"});
    EXPECT_TRUE(said.starts_with("library: library.json could not be written: disk: ")) << said;
  }
  EXPECT_EQ(read_file(index_path() / "inside"), "kept");
}

TEST_F(LibraryTest, RegisterKeepsABookOutsideTheFolderWhereItLiesUnderItsCanonicalPath) {
  add_book(outside() / "Far.tansel", kIdB, "Far");
  fs::create_directories(folder_ / "via");
  fs::create_directory_symlink(outside(), folder_ / "via" / "link");
  Library library = load();
  // The path goes through "..", a link and ".", and all of these must be resolved before it is
  // stored.
  const auto entry =
      register_book_file(library, folder_ / "via" / ".." / "via" / "link" / "." / "Far.tansel");
  ASSERT_TRUE(entry) << entry.error().display();
  // Computed rather than spelled out, since the temporary folder may itself lie behind a link.
  const fs::path canonical = fs::canonical(outside() / "Far.tansel");
  EXPECT_EQ(entry->path, canonical);
  EXPECT_EQ(entry->id, kIdB);
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_EQ(library.books[0], *entry);
  EXPECT_EQ(parse_index(index_text())->books, library.books);
  EXPECT_TRUE(fs::exists(outside() / "Far.tansel"));
  // Registering it again under another form changes nothing.
  ASSERT_TRUE(register_book_file(library, outside() / "Far.tansel"));
  // Both forms of the path lead to one canonical path and one id, so no second entry appears.
  EXPECT_EQ(library.books.size(), 1u);
}

TEST_F(LibraryTest, ABookRegisteredInsideTheFolderTakesTheFoldersFormBackAtTheNextScan) {
  add_book(root() / "A.tansel", kIdA, "A");
  // The library folder as the start-up gives it, through a link.
  const fs::path shortcut = folder_ / "shortcut";
  fs::create_directory_symlink(root(), shortcut);
  // Called directly because load() would pass the real folder and not the link.
  auto library = load_library(shortcut, index_path());
  ASSERT_TRUE(library);
  ASSERT_EQ(library->books.size(), 1u);
  EXPECT_EQ(library->books[0].path, shortcut / "A.tansel");
  const auto entry = register_book_file(*library, shortcut / "A.tansel");
  ASSERT_TRUE(entry);
  // Registering replaces the path of the existing entry with the canonical one; the id is the
  // same, so the count stays at one.
  EXPECT_EQ(entry->path, fs::canonical(root() / "A.tansel"));
  EXPECT_NE(entry->path, shortcut / "A.tansel");
  EXPECT_EQ(library->books.size(), 1u);
  // Only the form of the path goes back to the one the library was opened with, and that alone
  // counts as a change.
  EXPECT_EQ(reconcile_library(*library), true);
  ASSERT_EQ(library->books.size(), 1u);
  EXPECT_EQ(library->books[0].path, shortcut / "A.tansel");
  EXPECT_FALSE(library->books[0].missing);
}

TEST_F(LibraryTest, RegisterRefusals) {
  fs::create_directories(outside());
  write_file(outside() / "z.tansel", "not a zip archive");
  add_book(outside() / "bad\xff.tansel", kIdB, "bad");
  // A missing file, a file that is no archive, and a sound book whose name cannot be stored in a
  // JSON index each fail with a kind of their own.
  const std::vector<std::pair<fs::path, AppError::Kind>> cases = {
      {outside() / "gone.tansel", AppError::Kind::Io},
      {outside() / "z.tansel", AppError::Kind::Zip},
      {outside() / "bad\xff.tansel", AppError::Kind::Json},
  };
  Library library = load();
  for (const auto& [path, kind] : cases) {
    const auto entry = register_book_file(library, path);
    ASSERT_FALSE(entry) << path;
    EXPECT_EQ(entry.error().kind(), kind) << path;
  }
  // A refusal leaves no half-added entry behind, and the library can still be scanned and its
  // index written.
  EXPECT_TRUE(library.books.empty());
  EXPECT_TRUE(scan_library(library));
}

TEST_F(LibraryTest, RemoveEntryTakesTheEntryOutAndWritesTheIndex) {
  add_book(root() / "A.tansel", kIdA, "A");
  add_book(root() / "B.tansel", kIdB, "B");
  Library library = load();
  const auto removed = remove_entry(library, kIdA);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->id, kIdA);
  EXPECT_EQ(file_names(library), std::vector<std::string>{"B.tansel"});
  // The removal has reached the file as well as memory.
  EXPECT_EQ(parse_index(index_text())->books, library.books);
  EXPECT_EQ(remove_entry(library, "nobody").error().display(), "no book nobody in the library");
}

TEST_F(LibraryTest, RemoveEntryPutsTheEntryBackWhenTheIndexCannotBeWritten) {
  add_book(root() / "A.tansel", kIdA, "A");
  add_book(root() / "B.tansel", kIdB, "B");
  add_book(root() / "C.tansel", kIdC, "C");
  Library library = load();
  const std::vector<Entry> before = library.books;
  fs::remove(index_path());
  // A folder in place of library.json makes the write fail after the entry has been taken out.
  fs::create_directory(index_path());
  // B is the middle of three, so the comparison below also proves that it returns to its old
  // position and not to the end.
  const auto removed = remove_entry(library, kIdB);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(library.books, before);
}

TEST_F(LibraryTest, FindBookPathAnswersMissingEntriesTooAndRefusesUnknownIds) {
  add_book(root() / "A.tansel", kIdA, "A");
  Library library = load();
  fs::rename(root() / "A.tansel", outside() / "A.tansel");
  ASSERT_TRUE(scan_library(library));
  // The entry still holds the path where the book was last seen, although no file is there now.
  EXPECT_EQ(find_book_path(library, kIdA), root() / "A.tansel");
  EXPECT_EQ(find_book_path(library, "nobody").error(), AppError::unknown_book("nobody"));
  // Ids are compared byte for byte.
  EXPECT_FALSE(find_book_path(library, "A0000000-0000-4000-8000-000000000001"));
}

}  // namespace
}  // namespace tansel::library
