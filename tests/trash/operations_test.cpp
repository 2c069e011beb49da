/*
 * Drives the trash through real files in a temporary folder: books are trashed, restored, purged
 * and deleted, and the tests then look at the disk and the saved index rather than at return
 * values alone. A trashed book is a book file and a record side by side in the trash, with a crash
 * journal and backups under the same id in two neighbouring folders. Tests of restoring load a
 * library and trash a book through it first, while tests of removal plant those four things
 * directly. The library is loaded with the trash folder, because ids found there affect which ids
 * books keep.
 */
#include "trash/operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/test_folder.h"
#include "core/timestamps.h"
#include "library/book_files.h"
#include "library/library_fixture.h"
#include "trash/records.h"

namespace tansel::trash {
namespace {

namespace fs = std::filesystem;
using testing::file_id;
using testing::kIdA;
using testing::kIdB;
using testing::kIdC;
using testing::read_file;
using testing::write_book;
using testing::write_file;

// The fixed clock handed to trash_book and purge_trash, so that times and ages come out exact.
// purge_trash_at_start takes no clock, and its tests have to allow for that.
constexpr std::uint64_t kNow = 1'780'000'000;

// The helpers are public because the lambdas in the test tables call them through a TrashTest&;
// protected access from the test's own subclass does not extend to a reference of the base type.
class TrashTest : public testing::LibraryTest {
 public:
  // Names the three folders without creating them, so a test starts with no trash until it trashes
  // or plants something.
  TrashPlaces places() const {
    return {folder_ / "data" / "trash", folder_ / "data" / "journal", folder_ / "data" / "backups"};
  }
  fs::path trash() const { return places().trash; }

  // Throws on failure because gtest's ASSERT macros need a function returning void; gtest reports
  // the exception as a failure of the test.
  library::Library load_with_trash() {
    auto library = library::load_library(root(), index_path(), trash());
    if (!library) throw std::runtime_error(library.error().display());
    return std::move(*library);
  }

  // The crash journal and a backup of the id, as the data folder would hold them.
  void add_journal_and_backups(std::string_view id) {
    fs::create_directories(places().journal);
    write_file(places().journal / (std::string(id) + ".journal"), "j");
    fs::create_directories(places().backups / std::string(id));
    write_file(places().backups / std::string(id) / "copy.tansel", "c");
  }

  // True if either is left. A false result therefore proves that both are gone, while a true one
  // does not prove that both remain.
  bool has_journal_or_backups(std::string_view id) const {
    return fs::exists(places().journal / (std::string(id) + ".journal")) ||
           fs::exists(places().backups / std::string(id));
  }

  // Puts a trashed book straight into the trash, trashed `age` seconds before kNow.
  void put_trashed(std::string_view id, std::uint64_t age, std::uint64_t now = kNow) {
    // Bypasses the library: no index entry and no file at the original path are made. The age is
    // subtracted from an unsigned time, so it must not exceed `now`.
    fs::create_directories(trash());
    Record record{std::string(id), "T", root() / "T.tansel", format_iso_utc(now - age),
                  library::Manifest{1, std::string(id), "T", {}}};
    write_file(record_file_in(trash(), id), *write_record(record));
    write_file(book_file_in(trash(), id), "book");
    add_journal_and_backups(id);
  }

  // Parses the index text instead of asking the Library object, and keeps the order of the
  // entries, which several tests compare.
  std::vector<std::string> index_ids() const {
    const auto index = library::parse_index(index_text());
    if (!index) throw std::runtime_error(index.error().display());
    std::vector<std::string> ids;
    for (const library::Entry& entry : index->books) ids.push_back(entry.id);
    return ids;
  }

  // The predicate that tells a removal whether a library entry carries the id. Answering false
  // lets the journal and backups go with the book.
  static bool no_library(std::string_view) { return false; }
};

TEST_F(TrashTest, TrashingAndRestoringKeepTheBookFileByteForByte) {
  add_book(root() / "First.tansel", kIdA, "First");
  add_book(root() / "Second.tansel", kIdB, "Second");
  // Read before the library is loaded, so the comparisons below also fail if loading, and not just
  // trashing or restoring, rewrites the file.
  const std::string bytes = read_file(root() / "First.tansel");
  library::Library library = load_with_trash();

  ASSERT_TRUE(trash_book(library, trash(), kIdA, kNow));
  EXPECT_FALSE(fs::exists(root() / "First.tansel"));
  EXPECT_EQ(read_file(book_file_in(trash(), kIdA)), bytes);
  EXPECT_EQ(index_ids(), std::vector<std::string>{std::string(kIdB)});
  const auto record = parse_record(read_file(record_file_in(trash(), kIdA)));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->original_path, root() / "First.tansel");
  EXPECT_EQ(record->trashed_at, format_iso_utc(kNow));
  EXPECT_EQ(record->title, "First");

  const auto entry = restore_from_trash(library, trash(), kIdA);
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->id, kIdA);
  EXPECT_EQ(entry->path, root() / "First.tansel");
  EXPECT_EQ(read_file(root() / "First.tansel"), bytes);
  // The restore must take the record away together with the book file, and leave the folder
  // itself, since is_empty throws on a missing path.
  EXPECT_TRUE(fs::is_empty(trash()));
  // The restored entry is appended: the index read A, B at first, B after the trashing, and reads
  // B, A now.
  EXPECT_EQ(index_ids(), (std::vector<std::string>{std::string(kIdB), std::string(kIdA)}));
}

TEST_F(TrashTest, ARestoreWhoseOldPlaceIsTakenOrGoneLandsOnAFreeTitleInTheLibrary) {
  add_book(root() / "Old name.tansel", kIdA, "Title");
  add_book(outside() / "Away.tansel", kIdB, "Away");
  library::Library library = load_with_trash();
  ASSERT_TRUE(library::register_book_file(library, outside() / "Away.tansel"));
  ASSERT_TRUE(trash_book(library, trash(), kIdA, kNow));
  ASSERT_TRUE(trash_book(library, trash(), kIdB, kNow));
  // Both of A's candidates are now occupied: its old path, and the file named after its title. The
  // restore has to go on to "Title 2.tansel" and overwrite neither. B's old folder disappears
  // altogether, so B falls back to its title in the library folder.
  write_file(root() / "Old name.tansel", "something else");
  write_file(root() / "Title.tansel", "taken too");
  fs::remove_all(outside());

  const auto taken = restore_from_trash(library, trash(), kIdA);
  ASSERT_TRUE(taken) << taken.error().display();
  EXPECT_EQ(taken->path, root() / "Title 2.tansel");
  EXPECT_EQ(read_file(root() / "Old name.tansel"), "something else");
  const auto gone = restore_from_trash(library, trash(), kIdB);
  ASSERT_TRUE(gone) << gone.error().display();
  EXPECT_EQ(gone->path, root() / "Away.tansel");
}

// The record is a file of the data folder like any other: a path in it that leads out of the
// library folder does not put the book there.
TEST_F(TrashTest, ARecordsPathOutsideTheLibraryRestoresIntoTheLibrary) {
  add_book(root() / "Kept.tansel", kIdA, "Kept");
  library::Library library = load_with_trash();
  ASSERT_TRUE(trash_book(library, trash(), kIdA, kNow));
  auto record = parse_record(read_file(record_file_in(trash(), kIdA)));
  ASSERT_TRUE(record);
  // The outside folder exists, so a restore into it would not fail for want of a folder; it is the
  // place itself that must be ruled out.
  fs::create_directories(outside());
  // The second path begins with the library folder and leaves it through "..", so comparing the
  // leading parts of the path as written would not be enough.
  for (const fs::path& planted :
       {outside() / "Away.tansel", root() / ".." / "outside" / "Escaped.tansel"}) {
    record->original_path = planted;
    write_file(record_file_in(trash(), kIdA), *write_record(*record));
    const auto restored = restore_from_trash(library, trash(), kIdA);
    ASSERT_TRUE(restored) << restored.error().display();
    EXPECT_EQ(restored->path, root() / "Kept.tansel");
    EXPECT_TRUE(fs::is_empty(outside()));
    // Trashes the book again so that the next round finds a book file and a record to overwrite;
    // it also frees the name Kept.tansel, which that round expects to get back.
    ASSERT_TRUE(trash_book(library, trash(), kIdA, kNow));
  }
}

// Opened by its path from the file manager, a trashed book is not written to where the trash
// will delete it: it comes into the library as a book of its own, and the trashed one stays.
TEST_F(TrashTest, ABookOpenedFromInsideTheTrashIsCopiedIntoTheLibrary) {
  add_book(root() / "Night.tansel", kIdA, "Night");
  library::Library library = load_with_trash();
  ASSERT_TRUE(trash_book(library, trash(), kIdA, kNow));
  // The trashing has freed Night.tansel in the library, so the copy can take that name. It must
  // get a new id, since the trashed book still holds the old one and may be restored later.
  const auto entry = library::register_book_file(library, book_file_in(trash(), kIdA));
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->path, root() / "Night.tansel");
  EXPECT_NE(entry->id, kIdA);
  EXPECT_EQ(file_id(book_file_in(trash(), kIdA)), kIdA);
  EXPECT_EQ(scan_trash(trash()).size(), 1u);
}

// A trash folder whose records cannot be looked up (here a loop of links) says nothing about
// an id: a new book keeps its own.
TEST_F(TrashTest, ARecordThatCannotBeLookedUpDoesNotRenumberABook) {
  fs::create_directories(folder_ / "data");
  // The two links point at each other, so looking up a path below the trash ends in an error and
  // not in a plain "does not exist". Loading must still succeed and must not take the error for a
  // sign that the id is trashed.
  fs::create_symlink(folder_ / "data" / "loop-b", trash());
  fs::create_symlink(trash(), folder_ / "data" / "loop-b");
  add_book(root() / "Night.tansel", kIdA, "Night");
  const library::Library library = load_with_trash();
  ASSERT_EQ(library.books.size(), 1u);
  EXPECT_EQ(library.books[0].id, kIdA);
  EXPECT_EQ(file_id(root() / "Night.tansel"), kIdA);
}

TEST_F(TrashTest, ARestoreOfWhatIsNotInTheTrashChangesNothing) {
  add_book(root() / "First.tansel", kIdA, "First");
  library::Library library = load_with_trash();
  const std::string before = index_text();
  // The first id is well formed but has no record, so the failure comes from the disk; the second
  // is refused as an id, and the message quotes it.
  const struct {
    std::string id;
    std::string starts;
  } cases[] = {{std::string(kIdA), "disk: "}, {"../x", "bad request: invalid id ../x"}};
  for (const auto& c : cases) {
    const auto restored = restore_from_trash(library, trash(), c.id);
    ASSERT_FALSE(restored) << c.id;
    EXPECT_TRUE(restored.error().display().starts_with(c.starts)) << restored.error().display();
  }
  fs::create_directories(trash());
  write_file(record_file_in(trash(), kIdB), "{");
  write_file(book_file_in(trash(), kIdB), "book");
  const auto unparsable = restore_from_trash(library, trash(), kIdB);
  ASSERT_FALSE(unparsable);
  EXPECT_TRUE(unparsable.error().display().starts_with("manifest: "));
  // A record that cannot be parsed must not cost the user the book: its file stays where it is.
  EXPECT_TRUE(fs::exists(book_file_in(trash(), kIdB)));
  EXPECT_EQ(index_text(), before);
}

// Each row makes trash_book fail at a different point and expects the same end state: the entry is
// back in the index, though last, the book's bytes are unchanged and no record remains. The order
// A, B after the failure, against B, A before it, shows that the entry was taken out and put back.
TEST_F(TrashTest, AFailedTrashingPutsTheEntryBackLastAndLeavesNoRecord) {
  // B's file sorts first, so its entry comes first until it is put back at the end.
  const fs::path book = root() / "0 B.tansel";
  const auto nothing = [](TrashTest&) {};
  const struct {
    const char* what;
    std::uint32_t format;
    // Runs before the index is built, to prepare the disk; after_load runs once the library is in
    // memory, to change the book file behind the index's back.
    std::function<void(TrashTest&)> before_load;
    std::function<void(TrashTest&)> after_load;
    std::string error;
  } cases[] = {
      {"a newer format", 2, nothing, nothing, "this book uses format 2, this Tansel knows up to 1"},
      {"another id in the file", 1, nothing,
       [&book](TrashTest&) { write_book(book, testing::book_manifest(std::string(kIdC), "C")); },
       "no book " + std::string(kIdB) + " in the library"},
      {"a missing file", 1, nothing, [&book](TrashTest&) { fs::remove(book); }, "disk: "},
      {"a trash that cannot be made", 1,
       [](TrashTest& t) {
         fs::create_directories(t.trash().parent_path());
         write_file(t.trash(), "a file where the folder goes");
       },
       nothing, "disk: "},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    add_book(root() / "A.tansel", kIdA, "A");
    add_book(book, kIdB, "B", c.format);
    c.before_load(*this);
    library::Library library = load_with_trash();
    ASSERT_EQ(index_ids(), (std::vector<std::string>{std::string(kIdB), std::string(kIdA)}));
    c.after_load(*this);
    // Taken after after_load, so it holds the bytes trash_book will meet. It stays empty for the
    // missing file, which skips the last comparison.
    const std::string before = fs::exists(book) ? read_file(book) : "";

    const auto trashed = trash_book(library, trash(), kIdB, kNow);
    ASSERT_FALSE(trashed) << c.what;
    EXPECT_TRUE(trashed.error().display().starts_with(c.error)) << trashed.error().display();
    EXPECT_EQ(index_ids(), (std::vector<std::string>{std::string(kIdA), std::string(kIdB)}))
        << c.what;
    // Also holds where the trash is a plain file, since a path below a file counts as not
    // existing.
    EXPECT_FALSE(fs::exists(record_file_in(trash(), kIdB))) << c.what;
    if (!before.empty()) {
      EXPECT_EQ(read_file(book), before) << c.what;
    }
  }
}

TEST_F(TrashTest, TrashingAnIdThatIsNotInTheLibraryOrNotAnIdChangesNothing) {
  add_book(root() / "A.tansel", kIdA, "A");
  library::Library library = load_with_trash();
  const std::string before = index_text();
  // An id that is well formed but unknown and one that is malformed get different messages;
  // neither attempt leaves a trash folder behind.
  EXPECT_EQ(trash_book(library, trash(), kIdB, kNow).error().display(),
            "no book " + std::string(kIdB) + " in the library");
  EXPECT_EQ(trash_book(library, trash(), "a/b", kNow).error().display(),
            "bad request: invalid id a/b");
  EXPECT_EQ(index_text(), before);
  EXPECT_FALSE(fs::exists(trash()));
}

TEST_F(TrashTest, ABookWhoseIdIsAlreadyTrashedIsRefusedAndStaysInTheLibrary) {
  // Half of a trashed book is enough to block its id. With just the record left, loading gives the
  // library's file a new id; with just the book file left, loading keeps the id and trash_book
  // must refuse, or it would replace the book already there.
  for (const bool record_only : {true, false}) {
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    add_book(root() / "A.tansel", kIdA, "A");
    put_trashed(kIdA, 10);
    // Read before either half is removed; the second round compares against it to show that the
    // refused trashing did not touch the older file.
    const std::string trashed_bytes = read_file(book_file_in(trash(), kIdA));
    if (record_only) fs::remove(book_file_in(trash(), kIdA));
    if (!record_only) fs::remove(record_file_in(trash(), kIdA));
    library::Library library = load_with_trash();
    // The scan already gave the returning file a fresh id while the record was there.
    if (record_only) {
      EXPECT_NE(file_id(root() / "A.tansel"), kIdA);
      continue;
    }
    ASSERT_EQ(index_ids(), std::vector<std::string>{std::string(kIdA)});
    const std::string before = index_text();
    const auto trashed = trash_book(library, trash(), kIdA, kNow);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().display(),
              "bad request: a book " + std::string(kIdA) + " is already in the trash");
    EXPECT_EQ(index_text(), before);
    EXPECT_TRUE(fs::exists(root() / "A.tansel"));
    EXPECT_EQ(read_file(book_file_in(trash(), kIdA)), trashed_bytes);
  }
}

TEST_F(TrashTest, AFileThatCarriesATrashedIdIsRegisteredAsACopy) {
  add_book(root() / "A.tansel", kIdA, "A");
  library::Library library = load_with_trash();
  ASSERT_TRUE(trash_book(library, trash(), kIdA, kNow));
  // The copy carries the same id as the trashed book while the record is still in place, as when
  // someone copies a file out of the trash by hand.
  fs::copy_file(book_file_in(trash(), kIdA), outside() / "Back.tansel");
  const auto entry = library::register_book_file(library, outside() / "Back.tansel");
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_NE(entry->id, kIdA);
  // The new id must be written into the file where it lies, not just into the index, or file and
  // entry would disagree at the next load.
  EXPECT_EQ(file_id(outside() / "Back.tansel"), entry->id);
  // The trashed book still comes back under its own id.
  const auto restored = restore_from_trash(library, trash(), kIdA);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->id, kIdA);
}

TEST_F(TrashTest, ThePurgeRemovesTheFourThingsOfEachExpiredBookOnly) {
  // The limit belongs to the expired side: a book aged exactly kKeptSeconds is purged, and one a
  // second younger stays.
  put_trashed(kIdA, kKeptSeconds);
  put_trashed(kIdB, kKeptSeconds - 1);
  const auto purged = purge_trash(places(), kNow, no_library);
  ASSERT_TRUE(purged);
  EXPECT_EQ(*purged, 1u);
  EXPECT_FALSE(fs::exists(book_file_in(trash(), kIdA)));
  EXPECT_FALSE(fs::exists(record_file_in(trash(), kIdA)));
  EXPECT_FALSE(has_journal_or_backups(kIdA));
  EXPECT_TRUE(fs::exists(book_file_in(trash(), kIdB)));
  EXPECT_TRUE(has_journal_or_backups(kIdB));
  // A clock before 1970 purges nothing.
  EXPECT_EQ(*purge_trash(places(), 0, no_library), 0u);
}

TEST_F(TrashTest, ThePurgeAtStartPrintsOneLine) {
  const struct {
    const char* what;
    std::function<void(TrashTest&)> arrange;
    std::string line;
  } cases[] = {
      {"nothing expired", [](TrashTest& t) { t.put_trashed(kIdA, 10, now_seconds()); }, ""},
      {"no trash", [](TrashTest&) {}, ""},
      {"two expired",
       [](TrashTest& t) {
         t.put_trashed(kIdA, kKeptSeconds * 2);
         t.put_trashed(kIdB, kKeptSeconds * 3);
       },
       "trash: 2 book(s) purged\n"},
  };
  // The first row dates its record from now_seconds() because this purge reads the real clock: ten
  // seconds before kNow could by then be past the limit. An empty expected line means nothing is
  // printed at all.
  for (const auto& c : cases) {
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    c.arrange(*this);
    // The purge reads the real clock; kNow lies in its past.
    ::testing::internal::CaptureStderr();
    purge_trash_at_start(places(), no_library);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.what;
  }
}

TEST_F(TrashTest, OneFailingBookDoesNotStopThePurgeAndIsTheOneLine) {
  for (const std::string_view id : {kIdA, kIdB, kIdC}) put_trashed(id, kKeptSeconds * 2);
  // The scan's order follows no promise of the file system, so the test asks for it and breaks the
  // middle book. One book then comes before the failure and one after it, which shows that the
  // purge carries on.
  std::vector<std::string> order;
  for (const Record& record : scan_trash(trash())) order.push_back(record.id);
  const std::string failing = order[1];
  // A journal that is a folder cannot be removed as a file.
  fs::remove(places().journal / (failing + ".journal"));
  // The folder needs something inside, since std::filesystem::remove deletes an empty folder
  // without complaint.
  fs::create_directories(places().journal / (failing + ".journal") / "x");

  ::testing::internal::CaptureStderr();
  purge_trash_at_start(places(), no_library);
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(line.starts_with("trash: the purge failed: disk: ")) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  for (const std::string& id : {order[0], order[2]}) {
    EXPECT_FALSE(fs::exists(record_file_in(trash(), id)));
    EXPECT_FALSE(has_journal_or_backups(id));
  }
  // The failing book's record stays for a later look, its backups with it.
  EXPECT_TRUE(fs::exists(record_file_in(trash(), failing)));
}

TEST_F(TrashTest, ARemovalKeepsWhatIsNotItsOwn) {
  put_trashed(kIdA, 0);
  put_trashed(kIdB, 0);
  // Someone else took A's file: nothing more of A is removed.
  fs::remove(book_file_in(trash(), kIdA));
  const auto gone = delete_trash_item(places(), kIdA, no_library);
  // The result has two layers: an error means that the removal failed, while a value of false
  // means that there was no book file to remove and the rest was left alone.
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
  EXPECT_TRUE(has_journal_or_backups(kIdA));
  EXPECT_TRUE(fs::exists(record_file_in(trash(), kIdA)));
  // A library entry carries B's id: its journal and backups are that book's.
  const auto carried =
      delete_trash_item(places(), kIdB, [](std::string_view id) { return id == kIdB; });
  ASSERT_TRUE(carried);
  EXPECT_TRUE(*carried);
  EXPECT_FALSE(fs::exists(book_file_in(trash(), kIdB)));
  EXPECT_FALSE(fs::exists(record_file_in(trash(), kIdB)));
  EXPECT_TRUE(has_journal_or_backups(kIdB));
}

TEST_F(TrashTest, EmptyingStopsAtTheFirstFailure) {
  EXPECT_TRUE(empty_trash(places(), no_library));  // no trash folder at all
  for (const std::string_view id : {kIdA, kIdB, kIdC}) put_trashed(id, 0);
  std::vector<std::string> order;
  for (const Record& record : scan_trash(trash())) order.push_back(record.id);
  fs::remove(places().journal / (order[1] + ".journal"));
  fs::create_directories(places().journal / (order[1] + ".journal") / "x");

  const auto emptied = empty_trash(places(), no_library);
  ASSERT_FALSE(emptied);
  EXPECT_TRUE(emptied.error().display().starts_with("disk: "));
  EXPECT_FALSE(fs::exists(record_file_in(trash(), order[0])));
  // The failing book has already lost its file, so the book file is removed before the journal is
  // tried. The book after it is untouched, unlike in the purge, which goes on after a failure.
  EXPECT_FALSE(fs::exists(book_file_in(trash(), order[1])));
  EXPECT_TRUE(fs::exists(book_file_in(trash(), order[2])));
  EXPECT_TRUE(has_journal_or_backups(order[2]));

  fs::remove_all(places().journal / (order[1] + ".journal"));
  ASSERT_TRUE(empty_trash(places(), no_library));
  // A record without its book file is not listed, so the empty list says nothing about the record
  // of order[1], whose book went in the first run.
  EXPECT_TRUE(list_trash(trash(), kNow).size() == 0);
  EXPECT_FALSE(has_journal_or_backups(order[2]));
}

}  // namespace
}  // namespace tansel::trash
