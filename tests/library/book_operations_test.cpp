/*
 * Exercises creating, renaming, duplicating, opening, saving and backing up books on real files in
 * a test folder. A typical test loads a Library from the folder, or writes a file and scans it in,
 * then changes the disk behind the library's back and runs one operation. After a success the
 * returned entry, library.books, the index file and the book file must agree, and
 * reconcile_library answering false means that it found nothing left to correct. Refusals are
 * checked by comparing the state before the call with the state after it. Tests that build several
 * libraries empty the folder first, so that files of an earlier round cannot take names.
 */
#include "library/book_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

#include "core/ids.h"
#include "core/test_folder.h"
#include "library/book_files.h"
#include "library/library_fixture.h"
#include "library/zip_bytes.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::book_manifest;
using testing::bytes_of;
using testing::central_record;
using testing::entry_names;
using testing::ExtraEntry;
using testing::file_id;
using testing::kIdA;
using testing::kIdB;
using testing::kIdC;
using testing::put_le;
using testing::read_file;
using testing::text_of;
using testing::write_book;
using testing::write_file;

class BookOperationsTest : public testing::LibraryTest {
 protected:
  // Only the path is formed here and nothing creates the folder, so a test can watch the first
  // backup make it or put something in its way.
  fs::path backups() const { return folder_ / "data" / "backups"; }

  // A library with one book per (file name, id, title), loaded from the folder.
  Library library_of(
      const std::vector<std::tuple<std::string, std::string_view, std::string>>& books) {
    // The file name and the title are given apart, so a test can start from a file whose name does
    // not follow its title, such as "Notes 2.tansel" with the title "Carnet".
    for (const auto& [name, id, title] : books) add_book(root() / name, id, title);
    Library library = load();
    // Set by hand after loading, because a save that has to drop unreadable entries is refused
    // with CarryFailed when no backups folder is set.
    library.backups_folder = backups();
    return library;
  }

  // A book whose extra entry notes/x.txt cannot be located any more, and a readable journal.
  void write_damaged_book(const fs::path& path, std::string_view id, const std::string& title) {
    // The three fixed entries take the positions 0 to 2, so notes/x.txt is entry 3 and the journal
    // entry 4. The expected messages name "entry 3" for that reason; adding an extra entry before
    // it would change them.
    write_book(path, book_manifest(std::string(id), title), "snapshot",
               {{"notes/x.txt", "kept notes"}, {"journals/aa.loro", "journal"}});
    std::string bytes = read_file(path);
    const auto record = central_record(bytes, "notes/x.txt");
    // Only the central directory's offset is changed, to 3 bytes past the real local header, so
    // the reader finds no header signature there. The file keeps its length and the other entries
    // their places, which leaves the manifest, the snapshot and the journal readable.
    put_le(bytes, record.local_offset_field(), 4, record.local_offset + 3);
    write_file(path, bytes);
  }

  // The names come in directory order, which is unspecified. Callers therefore check the count or
  // pick names by their ending, and index the result only after asserting that there is one.
  std::vector<std::string> backup_names(std::string_view id) const {
    std::vector<std::string> names;
    const fs::path folder = backups() / std::string(id);
    // Iterating over a folder that does not exist would throw; here it simply means that no backup
    // was made.
    if (!fs::exists(folder)) return names;
    for (const auto& item : fs::directory_iterator(folder)) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }

  // Nothing hidden is left in the library folder after an operation.
  std::vector<std::string> hidden_files() const {
    // A leftover would be the temporary file of an interrupted write, such as
    // .Good.tansel.writing. Only the library folder itself is searched, neither its subfolders nor
    // the outside folder.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(root())) {
      const std::string name = item.path().filename().string();
      if (name.starts_with('.')) names.push_back(name);
    }
    return names;
  }
};

// The title's plain file name is taken by the first book, so the new file gets the number 2 while
// the title in its manifest stays "My Book". The new entry goes to the end of the list.
TEST_F(BookOperationsTest, CreateWritesANewFileNamedAfterTheTitle) {
  Library library = library_of({{"My Book.tansel", kIdA, "My Book"}});
  const Manifest manifest = book_manifest(std::string(kIdB), "My Book");
  const auto entry = create_book(library, manifest, bytes_of("new snapshot"));
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(*entry,
            (Entry{std::string(kIdB), root() / "My Book 2.tansel", manifest, false, false}));
  EXPECT_EQ(library.books.back(), *entry);
  const auto book = read_book_snapshot(entry->path);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->manifest, manifest);
  EXPECT_EQ(text_of(book->snapshot), "new snapshot");
  EXPECT_EQ(parse_index(index_text())->books, library.books);
  // False means that the folder, the list and the index already agree; a forgotten index update or
  // a wrong path would make the reconciliation change something.
  EXPECT_EQ(reconcile_library(library), false);
}

TEST_F(BookOperationsTest, CreateRefusesAListedIdAndWritesNoFile) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  // The title differs from the listed book's, so a file written by mistake would get a name of its
  // own, Other.tansel, and be noticed below.
  const auto entry = create_book(library, book_manifest(std::string(kIdA), "Other"), bytes_of("x"));
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error().display(),
            "bad request: a book " + std::string(kIdA) + " already exists");
  EXPECT_FALSE(fs::exists(root() / "Other.tansel"));
  EXPECT_EQ(library.books.size(), 1u);
}

TEST_F(BookOperationsTest, CreateMakesTheLibraryFolderAgainWhenItWasRemoved) {
  Library library = library_of({});
  // The folder disappears after the library was loaded, so the creation itself has to make it
  // again before it can write.
  fs::remove_all(root());
  const auto entry = create_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("x"));
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->path, root() / "A.tansel");
}

// One rename: the books on disk before it, the title asked for, and the file name and title
// expected after it. The last two are separate because characters that a file name cannot hold
// stay in the title.
struct RenameCase {
  std::string what;
  std::vector<std::tuple<std::string, std::string_view, std::string>>
      books;  // the first is renamed
  std::string title;
  std::string file;  // the renamed book's file name afterwards
  // The title as kept in the manifest: trimmed at both ends, but with its inner spaces and its
  // punctuation untouched.
  std::string stored_title;
};

TEST_F(BookOperationsTest, RenameSetsTheTitleAndMovesTheFileToAFreeNameInItsFolder) {
  // A book's own file counts as taken unless it already has the plain name for the title. "Notes
  // 2.tansel" renamed to "Notes" finds Notes.tansel and its own file in the way and becomes "Notes
  // 3.tansel", whereas "What.tansel" renamed to "What?" needs exactly its present name and stays.
  // Trimming covers Unicode white space too: the last title loses its tab, ideographic and
  // no-break spaces, and its inner double space is folded in the file name only.
  const std::vector<RenameCase> cases = {
      {"to a free name", {{"A.tansel", kIdA, "A"}}, "B", "B.tansel", "B"},
      {"to a taken name",
       {{"A.tansel", kIdA, "A"}, {"B.tansel", kIdB, "B"}},
       "B",
       "B 2.tansel",
       "B"},
      {"from a numbered name whose stem differs",
       {{"Notes 2.tansel", kIdA, "Carnet"}, {"Notes.tansel", kIdB, "Notes"}},
       "Notes",
       "Notes 3.tansel",
       "Notes"},
      {"to a title whose file name is the present one",
       {{"What.tansel", kIdA, "Old"}},
       "What?",
       "What.tansel",
       "What?"},
      {"with white space around the title",
       {{"A.tansel", kIdA, "A"}},
       "\t\u3000 Le  Roman \u00a0\n",
       "Le Roman.tansel",
       "Le  Roman"},
  };
  for (const RenameCase& test : cases) {
    // Without this, the B.tansel left by the first case would push the next results on to higher
    // numbers.
    fs::remove_all(root());
    Library library = library_of(test.books);
    const auto entry = rename_book(library, kIdA, test.title);
    ASSERT_TRUE(entry) << test.what << ": " << entry.error().display();
    EXPECT_EQ(entry->path, root() / test.file) << test.what;
    EXPECT_EQ(entry->manifest.title, test.stored_title) << test.what;
    // Built from the same helper as the source, so the comparison also proves that a rename leaves
    // updatedAt, createdAt and unknown fields such as "foo" as they were.
    Manifest expected = book_manifest(std::string(kIdA), test.stored_title);
    EXPECT_EQ(entry->manifest, expected) << test.what;
    EXPECT_EQ(open_book_manifest(entry->path), expected) << test.what;
    EXPECT_EQ(text_of(read_book_snapshot(entry->path)->snapshot), "snapshot") << test.what;
    EXPECT_EQ(library.books[0], *entry) << test.what;
    EXPECT_EQ(parse_index(index_text())->books, library.books) << test.what;
    // When the name does not change, the old path is the renamed book itself and has to exist.
    if (test.file != std::get<0>(test.books[0])) {
      EXPECT_FALSE(fs::exists(root() / std::get<0>(test.books[0]))) << test.what;
    }
    EXPECT_TRUE(hidden_files().empty()) << test.what;
    EXPECT_EQ(reconcile_library(library), false) << test.what;
  }
}

TEST_F(BookOperationsTest, RenameToTheSameTitleAfterTrimmingWritesNothing) {
  Library library = library_of({{"Le Roman.tansel", kIdA, "Le Roman"}});
  const std::string before = read_file(root() / "Le Roman.tansel");
  // The time is compared as well as the bytes, since rewriting the file with equal content would
  // leave the bytes the same.
  const auto modified = fs::last_write_time(root() / "Le Roman.tansel");
  // With the index gone, any write of it during the rename would bring the file back and show up
  // in the last check.
  fs::remove(index_path());
  const auto entry = rename_book(library, kIdA, "  Le Roman  ");
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry, library.books[0]);
  EXPECT_EQ(read_file(root() / "Le Roman.tansel"), before);
  EXPECT_EQ(fs::last_write_time(root() / "Le Roman.tansel"), modified);
  EXPECT_FALSE(fs::exists(index_path()));
}

TEST_F(BookOperationsTest, RenameKeepsABookOutsideTheLibraryInItsOwnFolder) {
  Library library = library_of({});
  add_book(outside() / "Far.tansel", kIdA, "Far");
  ASSERT_TRUE(register_book_file(library, outside() / "Far.tansel"));
  const auto entry = rename_book(library, kIdA, "Near");
  ASSERT_TRUE(entry);
  // Registering stores the resolved path, so the expected one is made canonical too; the test
  // folder may itself be reached through a link.
  EXPECT_EQ(entry->path, fs::canonical(outside()) / "Near.tansel");
  EXPECT_TRUE(fs::is_empty(root()));
}

// The refusals shared by rename and duplicate; none of them touches a file or the index.
TEST_F(BookOperationsTest, RenameAndDuplicateRefusals) {
  // One way to be refused. The prepare step runs after the library was loaded, so the list still
  // describes the old file while the disk already holds something else.
  struct Refusal {
    std::string what;
    std::function<void()> prepare;
    std::string id;
    std::string title;
    std::string error;
  };
  const std::string id(kIdA);
  const std::vector<Refusal> cases = {
      {"an empty title", [] {}, id, " \t\u2003", "bad request: a book's title cannot be empty"},
      {"an unknown id", [] {}, "nobody", "T", "no book nobody in the library"},
      {"a file that carries another id", [this] { add_book(root() / "A.tansel", kIdC, "A"); }, id,
       "T", "no book " + id + " in the library"},
      {"a file that is gone", [this] { fs::remove(root() / "A.tansel"); }, id, "T",
       "no book " + id + " in the library"},
      {"a file of a newer format", [this] { add_book(root() / "A.tansel", kIdA, "A", 3); }, id, "T",
       "this book uses format 3, this Tansel knows up to 1"},
  };
  using Operation = std::function<Result<Entry>(Library&, const std::string&, const std::string&)>;
  const std::vector<std::pair<std::string, Operation>> operations = {
      {"rename",
       [](Library& l, const std::string& i, const std::string& t) { return rename_book(l, i, t); }},
      {"duplicate",
       [](Library& l, const std::string& i, const std::string& t) {
         return duplicate_book(l, i, t, "2025-06-01T12:00:00.000Z");
       }},
  };
  for (const auto& [name, operation] : operations) {
    for (const Refusal& refusal : cases) {
      fs::remove_all(root());
      Library library = library_of({{"A.tansel", kIdA, "A"}});
      refusal.prepare();
      // Taken after the prepare step, so the comparison below covers only what the operation
      // itself does.
      const std::string index = index_text();
      const std::vector<Entry> books = library.books;
      const auto answer = operation(library, refusal.id, refusal.title);
      ASSERT_FALSE(answer) << name << ", " << refusal.what;
      EXPECT_EQ(answer.error().display(), refusal.error) << name << ", " << refusal.what;
      EXPECT_EQ(library.books, books) << name << ", " << refusal.what;
      EXPECT_EQ(index_text(), index) << name << ", " << refusal.what;
      std::set<std::string> library_files;
      for (const auto& item : fs::directory_iterator(root())) {
        library_files.insert(item.path().filename().string());
      }
      // T.tansel is the file that a rename or a copy to the title "T" would have produced.
      EXPECT_EQ(library_files.count("T.tansel"), 0u) << name << ", " << refusal.what;
      EXPECT_TRUE(hidden_files().empty()) << name << ", " << refusal.what;
    }
  }
}

// The listed manifest says format 2 while the file at its path belongs to another book. The same
// set-up with a format 1 entry saves under a new name; here that way out must stay closed, because
// saving would replace a newer book's entry with an older format.
TEST_F(BookOperationsTest, ATooNewStoredManifestIsRefusedWhenTheFileIsAnotherBooks) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  library.books[0].manifest.format = 2;
  add_book(root() / "A.tansel", kIdC, "C");
  const std::string before = read_file(root() / "A.tansel");
  const auto saved = save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("s"), {});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), AppError::too_new(2, 1));
  EXPECT_EQ(read_file(root() / "A.tansel"), before);
}

TEST_F(BookOperationsTest, RenameWhoseOldEntriesCannotBeKeptBacksUpAndSavesWithoutThem) {
  Library library = library_of({});
  write_damaged_book(root() / "A.tansel", kIdA, "A");
  // The file was written after the library was loaded, so only this scan gives it an entry that
  // the rename can find.
  ASSERT_TRUE(scan_library(library));
  const std::string before = read_file(root() / "A.tansel");
  ::testing::internal::CaptureStderr();
  const auto entry = rename_book(library, kIdA, "B");
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->path, root() / "B.tansel");
  // notes/x.txt is dropped because its header cannot be found; the journal after it is carried
  // over, so one unreadable entry does not cost the readable ones.
  EXPECT_EQ(
      entry_names(read_file(entry->path)),
      (std::vector<std::string>{"mimetype", "manifest.json", "book.loro", "journals/aa.loro"}));
  const auto copies = backup_names(kIdA);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].starts_with("before-carry-failure-")) << copies[0];
  // The backup is the old file byte for byte, damage included, so whatever can still be recovered
  // from the lost entry is kept.
  EXPECT_EQ(read_file(backups() / std::string(kIdA) / copies[0]), before);
  EXPECT_NE(diagnostics.find("book " + std::string(kIdA) +
                             ": its other entries could not be kept (entry 3 cannot be read: "),
            std::string::npos)
      << diagnostics;
  EXPECT_NE(diagnostics.find("); the file is kept as " +
                             (backups() / std::string(kIdA) / copies[0]).string() +
                             " and saved without them\n"),
            std::string::npos)
      << diagnostics;
}

// The copy's updatedAt is the source's minus one millisecond, 10:00:00.120 becoming 10:00:00.119,
// so it sorts just behind the source. Its createdAt is the time passed in, and the other manifest
// fields, the snapshot and the extra entries come from the source.
TEST_F(BookOperationsTest, DuplicateMakesACopyWithANewIdJustOlderThanTheSource) {
  Library library = library_of({});
  write_book(root() / "Roman.tansel", book_manifest(std::string(kIdA), "Roman"), "the text",
             {{"journals/aa.loro", "journal"}, {"notes/x.txt", "notes"}});
  ASSERT_TRUE(scan_library(library));
  const std::string source = read_file(root() / "Roman.tansel");
  const auto entry = duplicate_book(library, kIdA, " Roman (copie) ", "2025-06-01T12:00:00.000Z");
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(entry->path, root() / "Roman (copie).tansel");
  EXPECT_NE(entry->id, kIdA);
  // The id is generated, so its value cannot be predicted; it must still pass the check for ids
  // that may name files.
  EXPECT_TRUE(tansel::is_safe_id(entry->id));
  Manifest expected = book_manifest(entry->id, "Roman (copie)");
  expected.other["createdAt"] = "2025-06-01T12:00:00.000Z";
  expected.other["updatedAt"] = "2025-03-01T10:00:00.119Z";
  EXPECT_EQ(entry->manifest, expected);
  EXPECT_FALSE(entry->missing);
  EXPECT_FALSE(entry->too_new);
  EXPECT_EQ(open_book_manifest(entry->path), expected);
  EXPECT_EQ(text_of(read_book_snapshot(entry->path)->snapshot), "the text");
  EXPECT_EQ(text_of(*read_book_entry(entry->path, "journals/aa.loro")), "journal");
  // The extra entries keep their order, with notes/x.txt last as in the source.
  EXPECT_EQ(entry_names(read_file(entry->path)).back(), "notes/x.txt");
  EXPECT_EQ(read_file(root() / "Roman.tansel"), source);
  ASSERT_EQ(library.books.size(), 2u);
  EXPECT_EQ(library.books[1], *entry);
  EXPECT_EQ(parse_index(index_text())->books, library.books);
  EXPECT_TRUE(hidden_files().empty());
  EXPECT_EQ(reconcile_library(library), false);
}

// The copy goes into the library folder even though its source lies outside. Another book already
// holds Roman.tansel there, hence the number 2; a copy placed beside the source would have a
// different folder.
TEST_F(BookOperationsTest, DuplicateOfABookOutsideTheLibraryPutsTheCopyIntoIt) {
  Library library = library_of({{"Roman.tansel", kIdB, "Roman"}});
  add_book(outside() / "Roman.tansel", kIdA, "Roman");
  ASSERT_TRUE(register_book_file(library, outside() / "Roman.tansel"));
  const auto entry = duplicate_book(library, kIdA, "Roman", "2025-06-01T12:00:00.000Z");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, root() / "Roman 2.tansel");
}

TEST_F(BookOperationsTest, ADuplicateThatFailsAfterTheCopyLeavesNoTemporaryFile) {
  Library library = library_of({});
  write_damaged_book(root() / "A.tansel", kIdA, "A");
  ASSERT_TRUE(scan_library(library));
  const auto entry = duplicate_book(library, kIdA, "Copy", "2025-06-01T12:00:00.000Z");
  ASSERT_FALSE(entry);
  // Unlike a rename or a save, a duplicate does not fall back on a backup and drop the entry,
  // although a backups folder is set. The source stays as it is, so refusing loses nothing.
  EXPECT_EQ(entry.error().kind(), AppError::Kind::CarryFailed);
  EXPECT_TRUE(hidden_files().empty());
  EXPECT_FALSE(fs::exists(root() / "Copy.tansel"));
  EXPECT_EQ(library.books.size(), 1u);
}

TEST_F(BookOperationsTest, OpenAnswersTheManifestAndTheSnapshot) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  const auto book = open_book(library, kIdA);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->manifest, book_manifest(std::string(kIdA), "A"));
  EXPECT_EQ(text_of(book->snapshot), "snapshot");
}

TEST_F(BookOperationsTest, OpenRefusals) {
  const std::string id(kIdA);
  const std::vector<std::tuple<std::string, std::function<void()>, std::string, std::string>>
      cases = {
          {"an unknown id", [] {}, "nobody", "no book nobody in the library"},
          {"a file that carries another id", [this] { add_book(root() / "A.tansel", kIdC, "A"); },
           id, "no book " + id + " in the library"},
          {"a file of a newer format", [this] { add_book(root() / "A.tansel", kIdA, "A", 2); }, id,
           "this book uses format 2, this Tansel knows up to 1"},
          {"a file that is not a book", [this] { write_file(root() / "A.tansel", "text"); }, id,
           "archive: *"},
      };
  // An expected error ending in '*' is compared as a prefix, because the rest of an archive error
  // depends on how the reader words it. The others must match in full.
  for (const auto& [what, prepare, look_for, error] : cases) {
    // The library is loaded from an intact book first and the file replaced afterwards, so the
    // opening has to look at the file again instead of relying on the listed entry.
    fs::remove_all(root());
    Library library = library_of({{"A.tansel", kIdA, "A"}});
    prepare();
    const auto book = open_book(library, look_for);
    ASSERT_FALSE(book) << what;
    if (error.ends_with('*')) {
      EXPECT_TRUE(book.error().display().starts_with(error.substr(0, error.size() - 1)))
          << what << ": " << book.error().display();
    } else {
      EXPECT_EQ(book.error().display(), error) << what;
    }
  }
}

TEST_F(BookOperationsTest, TheOpeningCopyIsKeptOrItsFailureIsOneLine) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  const fs::path book = *find_book_path(library, kIdA);
  // No such journal exists, so exactly one copy, that of the book, is expected.
  const fs::path no_journal = backups().parent_path() / (std::string(kIdA) + ".journal");
  keep_opening_copy(backups(), kIdA, book, no_journal);
  const auto copies = backup_names(kIdA);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(backups() / std::string(kIdA) / copies[0]), read_file(book));

  fs::remove_all(backups());
  // A plain file in the place of the folder makes it impossible to create the book's backup
  // folder, which forces a disk error. The call must report that in one line and return normally.
  write_file(backups(), "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  keep_opening_copy(backups(), kIdA, book, no_journal);
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(diagnostics.starts_with("backup of book " + std::string(kIdA) + " failed: disk: "))
      << diagnostics;
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
}

// The crash journal is copied beside the book's copy, so that updates the front end cannot read
// and then trims are still kept.
TEST_F(BookOperationsTest, TheOpeningCopiesTheCrashJournalWhenItHoldsAnything) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  const fs::path book = *find_book_path(library, kIdA);
  const fs::path journal = backups().parent_path() / (std::string(kIdA) + ".journal");
  fs::create_directories(journal.parent_path());
  // The length is given because the bytes contain zeros: 4 + 3 + 4 = 11. Built from the literal
  // alone, the string would end after its first byte.
  write_file(journal, std::string("\x03\0\0\0abc\0\0\0\0", 11));
  keep_opening_copy(backups(), kIdA, book, journal);
  const fs::path folder = backups() / std::string(kIdA);
  std::vector<std::string> journal_copies;
  // The folder holds the book's copy as well, so the journal's copy is picked out by its ending.
  for (const auto& name : backup_names(kIdA)) {
    if (name.ends_with(".journal")) journal_copies.push_back(name);
  }
  ASSERT_EQ(journal_copies.size(), 1u);
  EXPECT_EQ(read_file(folder / journal_copies[0]), read_file(journal));

  // The journal still exists but is now empty. The count must stay at the one copy left by the
  // first call.
  write_file(journal, "");
  keep_opening_copy(backups(), kIdA, book, journal);
  std::size_t journals = 0;
  for (const auto& name : backup_names(kIdA)) journals += name.ends_with(".journal") ? 1 : 0;
  EXPECT_EQ(journals, 1u) << "an empty journal needs no copy";
}

TEST_F(BookOperationsTest, SaveWritesTheBookAndUpdatesItsEntry) {
  Library library = library_of({});
  add_book(root() / "A.tansel", kIdA, "A");
  ASSERT_TRUE(scan_library(library));
  // The title changes with this save but the file stays A.tansel; only a rename moves a book.
  Manifest manifest = book_manifest(std::string(kIdA), "A, renamed in the book");
  manifest.other["words"] = 1200;
  // The source file has no such entry, so this one is added; the view must stay valid until the
  // save returns.
  const NamedEntry named[] = {{"journals/aa.loro", bytes_of("mine")}};
  const auto entry = save_book(library, manifest, bytes_of("saved"), named);
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(*entry, (Entry{std::string(kIdA), root() / "A.tansel", manifest, false, false}));
  EXPECT_EQ(library.books[0], *entry);
  EXPECT_EQ(text_of(read_book_snapshot(entry->path)->snapshot), "saved");
  EXPECT_EQ(text_of(*read_book_entry(entry->path, "journals/aa.loro")), "mine");
  EXPECT_EQ(parse_index(index_text())->books, library.books);
  EXPECT_TRUE(hidden_files().empty());
  EXPECT_EQ(reconcile_library(library), false);
}

TEST_F(BookOperationsTest, SaveOfAMissingBookWritesItsFileAgainAndClearsMissing) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  fs::remove(root() / "A.tansel");
  // The scan notices that the file is gone and marks the entry missing but keeps it, and with it
  // the path that the save then writes to again.
  ASSERT_TRUE(scan_library(library));
  ASSERT_TRUE(library.books[0].missing);
  const auto entry = save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("s"), {});
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->missing);
  EXPECT_EQ(file_id(root() / "A.tansel"), kIdA);
}

// The file at the listed path was replaced by another book after loading. The save therefore goes
// to the next free name, "A 2.tansel", moves its entry there and prints one line about it, and the
// other book's bytes stay the same.
TEST_F(BookOperationsTest, SaveNeverOverwritesAFileThatCarriesAnotherBooksId) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  add_book(root() / "A.tansel", kIdC, "Another");
  const std::string other = read_file(root() / "A.tansel");
  ::testing::internal::CaptureStderr();
  const auto entry = save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("s"), {});
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(entry) << entry.error().display();
  EXPECT_EQ(read_file(root() / "A.tansel"), other);
  EXPECT_EQ(entry->path, root() / "A 2.tansel");
  EXPECT_EQ(file_id(entry->path), kIdA);
  EXPECT_EQ(library.books[0], *entry);
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
  // The other book then gets an entry of its own, and the saved one stays whole.
  EXPECT_EQ(reconcile_library(library), true);
  ASSERT_EQ(library.books.size(), 2u);
  EXPECT_FALSE(library.books[0].missing);
  EXPECT_EQ(library.books[1].id, kIdC);
}

TEST_F(BookOperationsTest, SaveOfABookWhoseFileBecameANewerFormatLeavesItUntouched) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  add_book(root() / "A.tansel", kIdA, "A", 2);
  const std::string before = read_file(root() / "A.tansel");
  const auto entry = save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("s"), {});
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error().display(), "this book uses format 2, this Tansel knows up to 1");
  EXPECT_EQ(read_file(root() / "A.tansel"), before);
  // The refusal comes from reading the file and changes nothing in the list; the flag stays as it
  // was before the save.
  EXPECT_FALSE(library.books[0].too_new);
}

TEST_F(BookOperationsTest, SaveClearsTooNewWhenTheStoredEntryWasNewerButTheFileIsNot) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  // Only the flag is stale here: the stored manifest and the file are both of format 1. The save
  // judges by those and writes a fresh entry with the flag cleared.
  library.books[0].too_new = true;
  const auto entry = save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("s"), {});
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->too_new);
}

TEST_F(BookOperationsTest, SaveWhoseOldEntriesCannotBeKept) {
  // With a backups folder the damaged file is copied there and the save goes on without the lost
  // entry. Without one there is nowhere to keep the old bytes, so the save fails, prints nothing
  // and leaves the file alone.
  for (const bool with_backups : {true, false}) {
    fs::remove_all(root());
    // The first round's backup would otherwise be counted with those of a later one.
    fs::remove_all(backups());
    Library library = library_of({});
    if (!with_backups) library.backups_folder.reset();
    write_damaged_book(root() / "A.tansel", kIdA, "A");
    ASSERT_TRUE(scan_library(library));
    const std::string before = read_file(root() / "A.tansel");
    ::testing::internal::CaptureStderr();
    const auto entry =
        save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("saved"), {});
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    if (with_backups) {
      ASSERT_TRUE(entry) << entry.error().display();
      EXPECT_EQ(
          entry_names(read_file(root() / "A.tansel")),
          (std::vector<std::string>{"mimetype", "manifest.json", "book.loro", "journals/aa.loro"}));
      const auto copies = backup_names(kIdA);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(read_file(backups() / std::string(kIdA) / copies[0]), before);
      EXPECT_TRUE(diagnostics.starts_with("book " + std::string(kIdA) +
                                          ": its other entries could not be kept ("))
          << diagnostics;
    } else {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.error().kind(), AppError::Kind::CarryFailed);
      EXPECT_TRUE(entry.error().display().starts_with(
          "archive: the other entries could not be kept: entry 3 cannot be read: "))
          << entry.error().display();
      EXPECT_EQ(read_file(root() / "A.tansel"), before);
      EXPECT_TRUE(diagnostics.empty()) << diagnostics;
    }
  }
}

// Ids name the book's journal and backups; a format above the known one would make the program
// refuse its own file at the next opening.
TEST_F(BookOperationsTest, CreateAndSaveRefuseAnIdThatCannotNameFilesAndSaveANewerFormat) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  const std::string before = read_file(root() / "A.tansel");
  // The id is checked before the library is searched, so a save with an unlisted but malformed id
  // reports the id itself and not an unknown book.
  for (const std::string bad : {"../x", "a b", ""}) {
    EXPECT_EQ(create_book(library, book_manifest(bad, "Bad"), bytes_of("x")).error().display(),
              "bad request: invalid book id " + bad);
    EXPECT_EQ(save_book(library, book_manifest(bad, "A"), bytes_of("s"), {}).error().display(),
              "bad request: invalid book id " + bad);
  }
  EXPECT_FALSE(fs::exists(root() / "Bad.tansel"));
  const auto newer =
      save_book(library, book_manifest(std::string(kIdA), "A", 2), bytes_of("s"), {});
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().display(), "this book uses format 2, this Tansel knows up to 1");
  EXPECT_EQ(read_file(root() / "A.tansel"), before);
  EXPECT_EQ(library.books.size(), 1u);
}

// A hidden sibling planted beside the book must never carry the save out of the library.
TEST_F(BookOperationsTest, SaveNeverWritesThroughAPlantedSibling) {
  Library library = library_of({{"Good.tansel", kIdA, "Good"}});
  const fs::path book = root() / "Good.tansel";
  const fs::path victim = outside() / "victim.txt";
  const Manifest manifest = book_manifest(std::string(kIdA), "Good");
  write_file(victim, "someone else's file");
  // A link is removed, never written through, and the save goes on.
  fs::create_symlink(victim, root() / ".Good.tansel.writing");
  ASSERT_TRUE(save_book(library, manifest, bytes_of("first"), {}));
  EXPECT_EQ(read_file(victim), "someone else's file");
  // Moving the planted link into place would turn the book itself into a link to the outside file.
  EXPECT_FALSE(fs::is_symlink(book));
  EXPECT_EQ(text_of(read_book_snapshot(book)->snapshot), "first");
  EXPECT_TRUE(hidden_files().empty());

  // A hard link looks like an ordinary file, so a test for symbolic links does not catch it.
  // Truncating and writing it in place would change victim.txt as well, since both names share one
  // file; it has to be removed and a new file created.
  fs::create_hard_link(victim, root() / ".Good.tansel.writing");
  ASSERT_TRUE(save_book(library, manifest, bytes_of("saved"), {}));
  EXPECT_EQ(read_file(victim), "someone else's file");
  EXPECT_FALSE(fs::is_symlink(book));
  EXPECT_EQ(text_of(read_book_snapshot(book)->snapshot), "saved");
  EXPECT_TRUE(hidden_files().empty());
}

TEST_F(BookOperationsTest, ABookFileThatIsALinkIsSavedWhereItLeads) {
  const fs::path real = outside() / "Kept elsewhere.tansel";
  add_book(real, kIdA, "Linked");
  // The link has to be in place before library_of loads the folder, so the folder is made here
  // first.
  fs::create_directories(root());
  fs::create_symlink(real, root() / "Linked.tansel");
  Library library = library_of({});
  ASSERT_EQ(library.books.size(), 1u);
  ASSERT_TRUE(
      save_book(library, book_manifest(std::string(kIdA), "Linked"), bytes_of("saved"), {}));
  // Replacing the link by a new file would leave the real book outdated, so the save has to
  // resolve the link and replace its target.
  EXPECT_TRUE(fs::is_symlink(root() / "Linked.tansel"));
  EXPECT_EQ(text_of(read_book_snapshot(real)->snapshot), "saved");
  EXPECT_TRUE(hidden_files().empty());
}

TEST_F(BookOperationsTest, SaveRefusesAnUnknownIdAndABadEntryName) {
  Library library = library_of({{"A.tansel", kIdA, "A"}});
  const std::string before = read_file(root() / "A.tansel");
  // "nobody" is well formed and passes the id check; it fails only because no such book is listed.
  EXPECT_EQ(save_book(library, book_manifest("nobody", "A"), bytes_of("s"), {}).error(),
            AppError::unknown_book("nobody"));
  // Only names of the journals/ kind are accepted from a caller. The bad name is refused before
  // anything is written, although a file may carry such an entry from elsewhere.
  const NamedEntry named[] = {{"notes/x.txt", bytes_of("x")}};
  EXPECT_EQ(save_book(library, book_manifest(std::string(kIdA), "A"), bytes_of("s"), named)
                .error()
                .display(),
            "bad request: invalid entry name notes/x.txt");
  EXPECT_EQ(read_file(root() / "A.tansel"), before);
}

TEST_F(BookOperationsTest, EntryReads) {
  Library library = library_of({});
  write_book(root() / "A.tansel", book_manifest(std::string(kIdA), "A"), "snapshot",
             {{"journals/bb.loro", "second"}, {"journals/aa.loro", "first"}, {"notes/x.txt", "n"}});
  ASSERT_TRUE(scan_library(library));
  // The file holds bb before aa; the names come back sorted, and notes/x.txt is left out.
  EXPECT_EQ(entry_names_checked(library, kIdA),
            (std::vector<std::string>{"journals/aa.loro", "journals/bb.loro"}));
  EXPECT_EQ(text_of(*read_entry_checked(library, kIdA, "journals/bb.loro")), "second");
  // The entry is in the file, yet its name is refused. The next read passes the name check and
  // fails because the entry is absent, so the two errors differ.
  EXPECT_EQ(read_entry_checked(library, kIdA, "notes/x.txt").error().display(),
            "bad request: invalid entry name notes/x.txt");
  EXPECT_EQ(read_entry_checked(library, kIdA, "journals/cc.loro").error().display(),
            "bad request: the book has no entry journals/cc.loro");
  EXPECT_EQ(entry_names_checked(library, "nobody").error(), AppError::unknown_book("nobody"));

  // Once the file carries another id, neither read answers.
  add_book(root() / "A.tansel", kIdC, "C");
  EXPECT_EQ(entry_names_checked(library, kIdA).error(), AppError::unknown_book(std::string(kIdA)));
  EXPECT_EQ(read_entry_checked(library, kIdA, "journals/aa.loro").error(),
            AppError::unknown_book(std::string(kIdA)));
}

}  // namespace
}  // namespace tansel::library
