/*
 * Runs the journal's append, read, trim and remove operations against real files in a fresh
 * temporary folder and compares the bytes left on disk. The fixture fixes one folder and one book,
 * and its helpers append and read through the tested functions, while damage is written straight
 * into the file. Reading and trimming also repair: they cut a torn tail, so the tests check the
 * file after the call as well as the answer. The last tests cover refused ids and file system
 * failures, which must come back as errors.
 */
#include "journal/journal_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "journal/entries.h"
#include "journal_samples.h"

namespace tansel::journal {
namespace {
namespace fs = std::filesystem;
using samples::bytes_of;
using samples::expect_disk_failure;
using samples::expect_refusal;
using samples::file_bytes;
using samples::journal_file_of;
using samples::sample_update;
using samples::TempFolder;
using samples::write_file;

// GoogleTest builds a new fixture object for each test, so each starts with its own empty
// temporary folder. The "data/journal" part is left uncreated, which lets tests check whether an
// operation made it.
class JournalFile : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "data" / "journal"; }
  fs::path file() const { return folder() / "book-1.journal"; }

  void append(const Bytes& update) const {
    const auto appended = journal_append_entry(folder(), "book-1", update);
    // ASSERT leaves this helper, not the calling test, so a test goes on after a failed append and
    // later comparisons fail too.
    ASSERT_TRUE(appended.has_value()) << appended.error().display();
  }
  std::vector<Bytes> read() const {
    auto entries = journal_read_entries(folder(), "book-1");
    // ASSERT needs a void function, so this uses EXPECT and falls back to an empty list. A failed
    // read is still reported even where the caller expects no entries.
    EXPECT_TRUE(entries.has_value()) << entries.error().display();
    return entries.value_or(std::vector<Bytes>{});
  }
  // A journal holding the sample updates 0 .. count-1.
  std::vector<Bytes> append_samples(std::size_t count) const {
    std::vector<Bytes> updates;
    for (std::size_t n = 0; n < count; ++n) {
      updates.push_back(sample_update(n));
      append(updates.back());
    }
    return updates;
  }

  TempFolder temp_;
};

TEST_F(JournalFile, FirstAppendCreatesTheFolderAndAFileOfOneEntry) {
  append(bytes_of({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(file_bytes(file()), bytes_of({7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(JournalFile, ReadOfABookWithoutJournalHasNoEntriesAndCreatesNothing) {
  EXPECT_TRUE(read().empty());
  EXPECT_FALSE(fs::exists(temp_.path() / "data"));
}

TEST_F(JournalFile, ManyUpdatesOfVariedSizesReadBackByteForByte) {
  std::vector<Bytes> updates;
  for (std::size_t n = 0; n < 400; ++n) {
    // Large sizes are given where n % 7 is 3, so among the first seven updates just n = 3 is
    // large, with 1,048,579 bytes.
    updates.push_back(sample_update(n, n < 7));  // one update of about 1 MiB
    append(updates.back());
  }
  EXPECT_EQ(read(), updates);
  // Other books keep their own journals.
  ASSERT_TRUE(journal_append_entry(folder(), "book-2", bytes_of({42})).has_value());
  EXPECT_EQ(read(), updates);
}

TEST_F(JournalFile, BooksAppendAtTheSameTimeEachToItsOwnJournal) {
  constexpr std::size_t books = 4;
  constexpr std::size_t appends = 60;
  std::vector<std::thread> writers;
  for (std::size_t book = 0; book < books; ++book) {
    writers.emplace_back([this, book] {
      for (std::size_t n = 0; n < appends; ++n) {
        // The offset n + book gives each book a different sequence, so an entry that landed in
        // another book's journal would show up in the comparison.
        const auto appended =
            journal_append_entry(folder(), "book-" + std::to_string(book), sample_update(n + book));
        EXPECT_TRUE(appended.has_value()) << appended.error().display();
      }
    });
  }
  // All writers must finish before the journals are read, and a std::thread destroyed while still
  // joinable would end the program.
  for (auto& writer : writers) writer.join();
  for (std::size_t book = 0; book < books; ++book) {
    std::vector<Bytes> expected;
    for (std::size_t n = 0; n < appends; ++n) expected.push_back(sample_update(n + book));
    // The result equals the list only if it holds a value, so a failed read fails this comparison
    // as well.
    EXPECT_EQ(journal_read_entries(folder(), "book-" + std::to_string(book)), expected);
  }
}

TEST_F(JournalFile, TornTailIsCutAndTheCompleteEntriesKept) {
  // The first three tails break off inside the length, the fourth promises nine bytes and has two,
  // and the last has a full length far beyond the end.
  const std::vector<Bytes> tails = {
      bytes_of({9}),
      bytes_of({9, 0}),
      bytes_of({9, 0, 0}),
      bytes_of({9, 0, 0, 0, 1, 2}),
      bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}),
  };
  for (const auto& tail : tails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    // Each tail starts from a new journal, otherwise the entries of the previous round would be
    // read as well.
    fs::remove_all(folder());
    const auto updates = append_samples(3);
    const Bytes complete = file_bytes(file());
    Bytes torn = complete;
    torn.insert(torn.end(), tail.begin(), tail.end());
    write_file(file(), torn);

    EXPECT_EQ(read(), updates);
    // The read itself must have shortened the file. If it merely skipped the tail, the next append
    // would land behind the torn bytes and be taken as part of them.
    EXPECT_EQ(file_bytes(file()), complete);
    // A second read finds nothing more to cut.
    EXPECT_EQ(read(), updates);
    EXPECT_EQ(file_bytes(file()), complete);
    // The next append follows the last complete entry, not the torn bytes.
    append(bytes_of({0xEE}));
    auto expected = updates;
    expected.push_back(bytes_of({0xEE}));
    EXPECT_EQ(read(), expected);
  }
}

// Here the file stays with zero bytes, whereas a trim that drops all entries removes the file.
TEST_F(JournalFile, FileShorterThanALengthIsCutToNothing) {
  for (const Bytes& stray : {bytes_of({1}), bytes_of({1, 2}), bytes_of({1, 2, 3})}) {
    fs::create_directories(folder());
    write_file(file(), stray);
    EXPECT_TRUE(read().empty());
    EXPECT_EQ(fs::file_size(file()), 0u);
  }
}

struct TrimCase {
  std::size_t entries;
  std::uint64_t count;
};

TEST_F(JournalFile, TrimDropsExactlyTheOldestEntries) {
  // The pairs lie on both sides of the border: 4 of 5 leaves one entry, while 5 or 6 of 5 leaves
  // none and the file goes. UINT64_MAX checks that a huge count is not added to or narrowed into a
  // small one.
  const TrimCase cases[] = {{5, 2}, {5, 4}, {5, 5}, {5, 6}, {5, 0}, {1, 1}, {3, UINT64_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entries << " entries, trim " << c.count);
    fs::remove_all(folder());
    const auto updates = append_samples(c.entries);
    const Bytes before = file_bytes(file());

    ASSERT_TRUE(journal_trim_entries(folder(), "book-1", c.count).has_value());
    if (c.count >= c.entries) {
      EXPECT_FALSE(fs::exists(file()));
      EXPECT_TRUE(read().empty());
    } else {
      // This branch has count < entries, so the iterator stays within the list. Trimming 2 of 5
      // must leave updates 2, 3 and 4.
      EXPECT_EQ(read(),
                std::vector<Bytes>(updates.begin() + static_cast<long>(c.count), updates.end()));
    }
    if (c.count == 0) {
      EXPECT_EQ(file_bytes(file()), before);
    }
  }
}

TEST_F(JournalFile, TrimOfEmptyOrMissingJournal) {
  EXPECT_TRUE(journal_trim_entries(folder(), "book-1", 3).has_value());
  EXPECT_FALSE(fs::exists(temp_.path() / "data"));

  fs::create_directories(folder());
  write_file(file(), {});
  // Zero entries trimmed by zero leaves none, so the empty file is removed, although a zero trim
  // of a journal with entries leaves its bytes alone.
  EXPECT_TRUE(journal_trim_entries(folder(), "book-1", 0).has_value());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(JournalFile, TrimCutsATornTailBeforeCounting) {
  const auto updates = append_samples(3);
  Bytes torn = file_bytes(file());
  // A single stray byte is an unfinished length. It must not count as an entry, nor be copied
  // behind the two that remain.
  torn.push_back(4);
  write_file(file(), torn);

  ASSERT_TRUE(journal_trim_entries(folder(), "book-1", 1).has_value());
  EXPECT_EQ(file_bytes(file()), journal_file_of({updates[1], updates[2]}));
}

TEST_F(JournalFile, FailedTrimLeavesTheJournalAsItWas) {
  append_samples(4);
  const Bytes before = file_bytes(file());
  // A folder where the rewrite's hidden sibling must go makes the rewrite fail.
  fs::create_directories(folder() / ".book-1.journal.writing" / "blocker");

  // The inner folder keeps the blocking one from being empty, so it can neither be opened as a
  // file nor removed by a plain remove.
  expect_disk_failure(journal_trim_entries(folder(), "book-1", 1));
  EXPECT_EQ(file_bytes(file()), before);
}

TEST_F(JournalFile, RemoveJournalRemovesOnlyThatBooksJournal) {
  append_samples(2);
  ASSERT_TRUE(journal_append_entry(folder(), "book-2", bytes_of({1})).has_value());

  ASSERT_TRUE(remove_journal(folder(), "book-1").has_value());
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(fs::exists(folder() / "book-2.journal"));
  // Removing it again, or in a folder that does not exist, is no error.
  EXPECT_TRUE(remove_journal(folder(), "book-1").has_value());
  EXPECT_TRUE(remove_journal(temp_.path() / "nowhere", "book-1").has_value());
}

TEST_F(JournalFile, EveryOperationRefusesAnUnsafeIdAndTouchesNothing) {
  // A dot is refused even inside a name, as are separators, spaces, tabs and non-ASCII letters.
  // The check has to come before any folder is made, because an append would otherwise create it.
  const std::string ids[] = {"", ".", "..", "a.b", "a/b", "../x", "a b", "a\tb", "caf\xC3\xA9"};
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    const std::string refusal = "bad request: invalid id " + id;
    expect_refusal(journal_append_entry(folder(), id, bytes_of({1})), refusal);
    expect_refusal(journal_read_entries(folder(), id), refusal);
    expect_refusal(journal_trim_entries(folder(), id, 1), refusal);
    expect_refusal(remove_journal(folder(), id), refusal);
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "data"));
}

TEST_F(JournalFile, FileSystemFailuresAnswerTheSystemsText) {
  // The journal folder's place is taken by a file: nothing can be appended.
  fs::create_directories(folder().parent_path());
  // Just the parent was created above, so that a plain file can take the folder's own path. It has
  // to be removed again before the second half can build folders there.
  write_file(folder(), {});
  expect_disk_failure(journal_append_entry(folder(), "book-1", bytes_of({1})));
  fs::remove(folder());

  // The journal's place is taken by a folder: it can be neither read nor removed.
  fs::create_directories(file());
  expect_disk_failure(journal_read_entries(folder(), "book-1"));
  expect_disk_failure(journal_trim_entries(folder(), "book-1", 1));
  expect_disk_failure(remove_journal(folder(), "book-1"));
  expect_disk_failure(journal_append_entry(folder(), "book-1", bytes_of({1})));
}

}  // namespace
}  // namespace tansel::journal
