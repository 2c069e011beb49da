/*
 * Drives the journal's append, read and trim commands over one set of book locks and a temporary
 * folder, checking their binary answers, their refusals and their locking. Appends fill a book's
 * journal, a read returns all its entries in one block of bytes, and a trim drops the oldest ones.
 * The locking test holds a book's lock itself while commands run on other threads.
 */
#include "journal/commands.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "journal_samples.h"

namespace tansel::journal {
namespace {
namespace fs = std::filesystem;
using samples::bytes_of;
using samples::expect_refusal;
using samples::TempFolder;

class JournalCommands : public ::testing::Test {
 protected:
  // The folder is not created here, so its absence after a refusal shows that nothing was written.
  fs::path folder() const { return temp_.path() / "journal"; }
  Bytes read_answer(std::string_view id) {
    auto answer = journal_read(locks_, folder(), id);
    EXPECT_TRUE(answer.has_value()) << answer.error().display();
    // Empty bytes match no expected answer, since even an empty journal answers with a four-byte
    // count.
    return answer.value_or(Bytes{});
  }

  BookLocks locks_;
  TempFolder temp_;
};

TEST_F(JournalCommands, AppendsReadAndTrimThroughTheCommandForms) {
  const std::string_view id = "0b6a-F9";
  for (const Bytes& update : {bytes_of({0x11}), bytes_of({0x22, 0x33}), Bytes{}}) {
    ASSERT_TRUE(journal_append(locks_, folder(), id, update).has_value());
  }
  // The count and each length are 32-bit little-endian. The empty update still counts as an entry,
  // with length 0.
  EXPECT_EQ(read_answer(id),
            bytes_of({3, 0, 0, 0, 1, 0, 0, 0, 0x11, 2, 0, 0, 0, 0x22, 0x33, 0, 0, 0, 0}));

  ASSERT_TRUE(journal_trim(locks_, folder(), id, 2).has_value());
  EXPECT_EQ(read_answer(id), bytes_of({1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(journal_trim(locks_, folder(), id, 1).has_value());
  EXPECT_EQ(read_answer(id), bytes_of({0, 0, 0, 0}));
}

TEST_F(JournalCommands, AppendRefusesABadBookIdHeader) {
  struct HeaderCase {
    // A value with a control character or a byte beyond ASCII is treated like an absent header,
    // except for the tab, which reaches the id check.
    std::optional<std::string_view> header;
    std::string refusal;
  };
  const HeaderCase cases[] = {
      {std::nullopt, "bad request: missing header book-id"},
      {"caf\xC3\xA9", "bad request: missing header book-id"},
      {"a\x01z", "bad request: missing header book-id"},
      {"del\x7F", "bad request: missing header book-id"},
      {"", "bad request: invalid id "},
      {"a.b", "bad request: invalid id a.b"},
      {"a/b", "bad request: invalid id a/b"},
      {"a b", "bad request: invalid id a b"},
      {"a\tb", "bad request: invalid id a\tb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    expect_refusal(journal_append(locks_, folder(), c.header, bytes_of({1})), c.refusal);
  }
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(JournalCommands, AppendRefusesAnUpdateTooLargeForItsLength) {
  // Address space for one byte more than a 32-bit length can say, never touched.
  const std::size_t size = std::size_t{1} << 32;
  // PROT_NONE makes any access fault, so the refusal must come from the size alone.
  void* reserved =
      ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  const std::span<const std::uint8_t> update(static_cast<const std::uint8_t*>(reserved), size);
  expect_refusal(journal_append(locks_, folder(), "book", update),
                 "bad request: an update of 4294967296 bytes is too large for the crash journal");
  ::munmap(reserved, size);
  EXPECT_FALSE(fs::exists(folder()));
}

// A read cuts what looks like a torn tail, and a failed append undoes itself by the length it
// added: a command of a book that ran beside another of the same book could cut an append that
// is still writing its bytes. Each waits for the book's lock; another book's commands do not.
TEST_F(JournalCommands, EachCommandWaitsForTheBooksLockAndNoOtherBooks) {
  using namespace std::chrono_literals;
  const std::string_view id = "held-book";
  ASSERT_TRUE(journal_append(locks_, folder(), id, bytes_of({1})).has_value());
  const std::pair<const char*, std::function<bool()>> commands[] = {
      {"append", [&] { return journal_append(locks_, folder(), id, bytes_of({2})).has_value(); }},
      {"read", [&] { return journal_read(locks_, folder(), id).has_value(); }},
      {"trim", [&] { return journal_trim(locks_, folder(), id, 1).has_value(); }},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    std::unique_lock held(locks_.of(id));
    auto done = std::async(std::launch::async, command);
    // The timeout is the wanted result: the command is still waiting.
    EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout);
    // Must come before get(), which would otherwise wait forever for a command blocked by this
    // lock.
    held.unlock();
    EXPECT_TRUE(done.get());
  }
  // The append added 2 and the trim removed the older 1.
  EXPECT_EQ(read_answer(id), bytes_of({1, 0, 0, 0, 1, 0, 0, 0, 2}));

  std::unique_lock held(locks_.of(id));
  auto other = std::async(std::launch::async,
                          [&] { return journal_read(locks_, folder(), "other-book").has_value(); });
  const auto status = other.wait_for(10s);
  // Released before the checks, so that a read that did wait could finish and get() would return.
  held.unlock();
  EXPECT_EQ(status, std::future_status::ready);
  EXPECT_TRUE(other.get());
}

}  // namespace
}  // namespace tansel::journal
