/*
 * Checks how copies of a book and its journal are named, kept and thinned in one folder per book
 * id. Times are passed in as seconds, so the age and day rules can be tested without waiting.
 * Opening copies are thinned after each new copy: the ten newest stay, and older ones stay only as
 * the newest of their day and while under thirty days old. Copies made before a format change or a
 * failed carry have other names and are left out of thinning. The final tests damage a book's
 * archive and follow a save that must first keep a copy.
 */
#include "library/backups.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/test_folder.h"
#include "library/book_archive.h"
#include "library/zip_bytes.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

constexpr std::string_view kId = "0b9e6c52-4a57-4f0e-9c3a-8d1f2e3a4b5c";
constexpr std::uint64_t kDay = 86'400;
// 2023-11-14T00:00:00Z, a UTC midnight.
constexpr std::uint64_t kMidnight = 19'675 * kDay;

// Returns bare names in a set, so the order in which the system lists them does not matter. A
// missing folder makes the iterator throw, which fails the test.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& item : fs::directory_iterator(folder)) out.insert(item.path().filename());
  return out;
}

// Members are initialized in the order declared, and each path builds on an earlier one, so folder
// must stay first and backups before own. The constructor writes the book but makes no backups
// folder, so tests can check that a refused call created none.
struct Library {
  TestFolder folder;
  fs::path backups = folder / "backups";
  fs::path book = folder / "Nuit.tansel";
  fs::path own = backups / std::string(kId);

  Library() { write_file(book, "book bytes"); }

  void open_at(std::uint64_t now) {
    const auto copy = scan_backups_at(backups, kId, book, now);
    // A failure here returns from open_at, not from the test, which then goes on with a copy
    // missing.
    ASSERT_TRUE(copy) << copy.error().display();
  }
};

TEST(ScanBackups, CopiesTheBookUnderTheSecondsOfTheOpening) {
  Library library;
  const auto first = scan_backups_at(library.backups, kId, library.book, 1'700'000'000);
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(*first, library.own / "1700000000.tansel");
  EXPECT_EQ(read_file(*first), "book bytes");
  // A second and third opening in the same second must not overwrite the first copy, so they get
  // the suffixes -2 and -3. The first has no suffix.
  EXPECT_EQ(scan_backups_at(library.backups, kId, library.book, 1'700'000'000),
            library.own / "1700000000-2.tansel");
  EXPECT_EQ(scan_backups_at(library.backups, kId, library.book, 1'700'000'000),
            library.own / "1700000000-3.tansel");
}

TEST(ScanBackups, TwelveOpeningsInOneSecondKeepTheTenNewest) {
  Library library;
  for (int i = 0; i < 12; ++i) library.open_at(kMidnight + 5);
  std::set<std::string> expected;
  // The suffix counts as a number when copies are ordered: as text, -10 would come before -3 and
  // the wrong copies would go. Numbering also goes on to 12 although the name without a suffix is
  // free again once the oldest copy has been thinned.
  for (int n = 3; n <= 12; ++n) expected.insert(fmt::format("{}-{}.tansel", kMidnight + 5, n));
  EXPECT_EQ(names_in(library.own), expected);
}

TEST(ScanBackups, BeyondTheTenNewestACopyThirtyDaysOldGoes) {
  Library library;
  const std::uint64_t now = kMidnight + 12 * 3'600;
  std::set<std::string> expected;
  // Eleven copies, each on a day of its own, so the rule for one copy a day would keep them all.
  // Only the copy from 40 days ago lies beyond the ten newest, and its age removes it. Those from
  // 31 to 39 days ago are also past thirty days but stay because they are among the ten.
  for (const std::uint64_t days_ago : {40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 0}) {
    const std::uint64_t when = now - days_ago * kDay;
    library.open_at(when);
    if (days_ago != 40) expected.insert(fmt::format("{}.tansel", when));
  }
  EXPECT_EQ(names_in(library.own), expected);
}

TEST(ScanBackups, BeyondTheTenNewestOnlyTheNewestCopyOfEachDayStays) {
  Library library;
  std::vector<std::uint64_t> openings;
  for (int day = 0; day < 7; ++day) {
    for (const int hour : {8, 12, 18}) {
      openings.push_back(kMidnight + day * kDay + hour * 3'600);
      library.open_at(openings.back());
    }
  }
  // The ten newest, then the last opening of each of the days before them.
  std::set<std::string> expected;
  for (std::size_t k = 0; k < openings.size(); ++k) {
    const std::size_t position = openings.size() - 1 - k;
    // kMidnight is a whole number of days, so the remainder is the time of day, and 18:00 is the
    // last opening on each day.
    const bool newest_of_day = openings[k] % kDay == 18 * 3'600;
    if (position < 10 || newest_of_day) expected.insert(fmt::format("{}.tansel", openings[k]));
  }
  EXPECT_EQ(names_in(library.own), expected);
  // The ten newest are the 18:00 copy of day 3 and all nine of days 4 to 6. Days 0 to 2 add one
  // each, which makes 13. The two earlier copies of day 3 go, since the newest of that day is
  // already among the ten.
  EXPECT_EQ(expected.size(), 13u);
}

TEST(ScanBackups, NeverRemovesFilesOfOtherNames) {
  Library library;
  fs::create_directories(library.own);
  // These come close to the pattern of opening copies without matching it. 18446744073709551616 is
  // 2^64 and 4294967296 is 2^32, each one past what 64 or 32 bits can hold. If they wrapped round,
  // or if a sign or capital letters were accepted, the files would look like very old copies and
  // be removed.
  const std::set<std::string> foreign = {"before-format-2.tansel",
                                         "before-carry-failure-17.tansel",
                                         "notes.txt",
                                         "123-abc.tansel",
                                         "18446744073709551616.tansel",
                                         "5-4294967296.tansel",
                                         "7.TANSEL",
                                         "+7.tansel",
                                         "-7.tansel"};
  for (const std::string& name : foreign) write_file(library.own / name, "keep");
  // Old enough and numerous enough that every opening copy beyond the ten newest would go.
  for (int i = 0; i < 12; ++i) library.open_at(kMidnight + i);
  for (const std::string& name : foreign) EXPECT_TRUE(fs::exists(library.own / name)) << name;
  EXPECT_EQ(names_in(library.own).size(), foreign.size() + 10);
}

TEST(ScanBackups, AFailedThinningEndsTheBackupWithItsErrorAndKeepsTheNewCopy) {
  Library library;
  // An old "opening copy" that cannot be removed: a folder with something in it.
  fs::create_directories(library.own / "1000.tansel");
  write_file(library.own / "1000.tansel" / "inside", "x");
  // Nine copies and the folder are the ten newest: nothing is thinned yet.
  for (int i = 0; i < 9; ++i) library.open_at(kMidnight + i);
  // This copy makes eleven. The folder counts as second 1000, so it is the oldest and far past
  // thirty days, and removing it fails because it is not empty. The new copy was written before
  // the thinning, so it stays although the call returns an error.
  const auto copy = scan_backups_at(library.backups, kId, library.book, kMidnight + 9);
  ASSERT_FALSE(copy);
  EXPECT_TRUE(copy.error().display().starts_with("disk: ")) << copy.error().display();
  EXPECT_TRUE(fs::exists(library.own / fmt::format("{}.tansel", kMidnight + 9)));
}

TEST(BackupJournal, CopiesAJournalThatHoldsAnythingNumberedWhileTaken) {
  Library library;
  const fs::path journal = library.book.parent_path() / "book.journal";
  // value() throws if the backup failed, so a failure cannot be mistaken for the empty optional
  // that means there was nothing to copy.
  const auto copy = [&] { return backup_journal_at(library.backups, kId, journal, 500).value(); };
  EXPECT_EQ(copy(), std::nullopt);
  write_file(journal, "");
  EXPECT_EQ(copy(), std::nullopt);
  EXPECT_FALSE(fs::exists(library.own)) << "no copy, no folder";
  // The length 5 is given because the text contains zero bytes, at which a plain literal would
  // end. The bytes form one entry of length 1.
  write_file(journal, std::string("\x01\0\0\0x", 5));
  EXPECT_EQ(copy(), library.own / "500.journal");
  EXPECT_EQ(copy(), library.own / "500-2.journal");
  EXPECT_EQ(read_file(library.own / "500-2.journal"), read_file(journal));
  const auto refused = backup_journal_at(library.backups, "../x", journal, 500);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "bad request: invalid book id ../x");
}

// A journal copied at every opening would pile up for good: its copies are thinned as the
// book's are, and the book's copies and its journal's never thin each other.
TEST(BackupJournal, JournalCopiesAreThinnedAsTheBooksAre) {
  Library library;
  const fs::path journal = library.book.parent_path() / "book.journal";
  write_file(journal, std::string("\x01\0\0\0x", 5));
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(backup_journal_at(library.backups, kId, journal, kMidnight + i));
  }
  // The book's copy is the newest file of all. If both kinds were counted together, it would take
  // one of the ten places and the journal copy at second 190 would go.
  library.open_at(kMidnight + 300);
  std::set<std::string> expected = {fmt::format("{}.tansel", kMidnight + 300)};
  for (int i = 190; i < 200; ++i) expected.insert(fmt::format("{}.journal", kMidnight + i));
  EXPECT_EQ(names_in(library.own), expected);
}

TEST(Backups, RefuseAnUnsafeIdBeforeCreatingAnything) {
  Library library;
  for (const std::string_view id : {"../x", "", "a/b"}) {
    // The id is checked first in each of these calls. backups_dir and the copying calls make
    // folders on demand, so a later check would leave traces outside or inside the backups folder.
    EXPECT_EQ(scan_backups_at(library.backups, id, library.book, 1).error().display(),
              "bad request: invalid book id " + std::string(id));
    EXPECT_FALSE(backup_before_format(library.backups, id, 2, library.book));
    EXPECT_FALSE(backup_before_carry_failure_at(library.backups, id, library.book, 1));
    EXPECT_FALSE(backups_dir(library.backups, id));
    EXPECT_FALSE(remove_book_dir(library.backups, id));
  }
  EXPECT_FALSE(fs::exists(library.backups));
}

TEST(Backups, TheCopyBeforeAFormatChangeIsMadeOnce) {
  Library library;
  const auto first = backup_before_format(library.backups, kId, 2, library.book);
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(*first, library.own / "before-format-2.tansel");
  write_file(library.book, "changed since");
  // The existing copy is returned untouched although the book has changed, so it keeps the state
  // from before the first change. Another format number has its own name and so gets a new copy.
  EXPECT_EQ(backup_before_format(library.backups, kId, 2, library.book), *first);
  EXPECT_EQ(read_file(*first), "book bytes");
  EXPECT_EQ(read_file(*backup_before_format(library.backups, kId, 3, library.book)),
            "changed since");
}

TEST(Backups, TheCopyBeforeACarryFailureIsNumberedWhileTaken) {
  Library library;
  EXPECT_EQ(backup_before_carry_failure_at(library.backups, kId, library.book, 17),
            library.own / "before-carry-failure-17.tansel");
  EXPECT_EQ(backup_before_carry_failure_at(library.backups, kId, library.book, 17),
            library.own / "before-carry-failure-17-2.tansel");
  EXPECT_EQ(read_file(library.own / "before-carry-failure-17-2.tansel"), "book bytes");
  const auto missing =
      backup_before_carry_failure_at(library.backups, kId, library.folder / "absent.tansel", 18);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "disk: No such file or directory");
  // The failed copy must leave no empty or partial file under its name.
  EXPECT_EQ(names_in(library.own), (std::set<std::string>{"before-carry-failure-17.tansel",
                                                          "before-carry-failure-17-2.tansel"}));
}

TEST(Backups, TheBooksFolderIsMadeOnDemandAndRemovedWithItsCopies) {
  Library library;
  // Removing a folder that was never made succeeds, so callers need not check for it first.
  EXPECT_TRUE(remove_book_dir(library.backups, kId));
  EXPECT_EQ(backups_dir(library.backups, kId), library.own);
  EXPECT_TRUE(fs::is_directory(library.own));
  library.open_at(5);
  ASSERT_TRUE(remove_book_dir(library.backups, kId));
  EXPECT_FALSE(fs::exists(library.own));
  EXPECT_TRUE(fs::exists(library.backups));
}

// A book whose carried entry notes/x.txt cannot be located, so a strict save cannot keep it.
struct DamagedBook : Library {
  std::string old_bytes;
  DamagedBook() {
    old_bytes = read_file(std::string(TANSEL_FIXTURES) + "/archive/foreign.tansel");
    const auto record = testing::central_record(old_bytes, "notes/x.txt");
    // The archive's directory now points three bytes past the start of the entry's local header,
    // so the header is not found there. The other bytes are unchanged, and the entry is still
    // listed.
    testing::put_le(old_bytes, record.local_offset_field(), 4, record.local_offset + 3);
    write_file(book, old_bytes);
  }

  Result<void> save(const std::optional<fs::path>& into, std::string_view entry_name = "") {
    const Manifest manifest{1, std::string(kId), "Nuit", {}};
    const std::uint8_t snapshot[] = {1, 2, 3};
    const std::uint8_t journal[] = {4};
    std::vector<NamedEntry> named;
    if (!entry_name.empty()) named.emplace_back(std::string(entry_name), journal);
    // The write is passed as a callback with a lenient flag, so the same save can be run strictly
    // first and, once a copy is kept, again without the entries that cannot be carried. An empty
    // optional for into stands for having no backups folder.
    return write_keeping_a_copy_on_carry_failure<void>(into, kId, book, [&](bool lenient) {
      return write_book_archive(book, manifest, snapshot, named, lenient);
    });
  }
};

TEST(CarryFailure, KeepsACopyThenSavesWithoutWhatCannotBeKept) {
  DamagedBook library;
  ::testing::internal::CaptureStderr();
  const auto saved = library.save(library.backups);
  // The captured text is fetched before the first ASSERT, since an early return would leave
  // standard error redirected for later tests.
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(saved) << saved.error().display();
  const auto copies = names_in(library.own);
  ASSERT_EQ(copies.size(), 1u);
  // save takes no time, so the number in the name is not known in advance and the test checks the
  // prefix.
  EXPECT_TRUE(copies.begin()->starts_with("before-carry-failure-"));
  // The copy holds the damaged bytes exactly, which shows it was taken before the book was
  // overwritten.
  EXPECT_EQ(read_file(library.own / *copies.begin()), library.old_bytes);
  EXPECT_EQ(testing::entry_names(read_file(library.book)),
            (std::vector<std::string>{"mimetype", "manifest.json", "book.loro", "journals/abc.loro",
                                      "journals/zzz.loro"}));
  EXPECT_TRUE(
      diagnostics.starts_with("book " + std::string(kId) +
                              ": its other entries could not be kept (entry 4 cannot be read: "))
      << diagnostics;
  // The reason inside the brackets is left open, so the message is checked as a fixed start and a
  // fixed end.
  EXPECT_NE(diagnostics.find("); the file is kept as " + (library.own / *copies.begin()).string() +
                             " and saved without them\n"),
            std::string::npos)
      << diagnostics;
}

TEST(CarryFailure, WithoutABackupsFolderOrACopyTheBookIsNotWritten) {
  DamagedBook library;
  const auto no_folder = library.save(std::nullopt);
  ASSERT_FALSE(no_folder);
  // With nowhere to keep a copy, the lenient write must not run, because it would drop the entry
  // for good. The strict failure is returned and the book keeps its bytes.
  EXPECT_EQ(no_folder.error().kind(), AppError::Kind::CarryFailed);
  EXPECT_EQ(read_file(library.book), library.old_bytes);
  // A backups "folder" that is a file: the copy fails, and that failure is the answer.
  write_file(library.backups, "");
  const auto no_copy = library.save(library.backups);
  ASSERT_FALSE(no_copy);
  // The kind is Io and not CarryFailed, so the caller learns why the copy could not be made.
  EXPECT_EQ(no_copy.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(read_file(library.book), library.old_bytes);
}

TEST(CarryFailure, OtherFailuresAreTheAnswerWithoutACopy) {
  DamagedBook library;
  // The space makes the entry name invalid. The book is damaged here too, but the refusal is what
  // comes back, and a lenient write could not cure it, so neither a copy nor a backups folder is
  // made.
  const auto refused = library.save(library.backups, "journals/not valid.loro");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "bad request: invalid entry name journals/not valid.loro");
  EXPECT_FALSE(fs::exists(library.backups));
}

}  // namespace
}  // namespace tansel::library
