#include "journal/commands.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_file.h"
#include "journal_samples.h"

namespace tansel::journal {
namespace {
namespace fs = std::filesystem;
using samples::bytes_of;
using samples::expect_refusal;
using samples::sample_update;
using samples::TempFolder;

class JournalCommands : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "journal"; }
  Bytes read_answer(std::string_view id) {
    auto answer = journal_read(locks_, folder(), id);
    EXPECT_TRUE(answer.has_value()) << answer.error().display();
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
  EXPECT_EQ(read_answer(id),
            bytes_of({3, 0, 0, 0, 1, 0, 0, 0, 0x11, 2, 0, 0, 0, 0x22, 0x33, 0, 0, 0, 0}));

  ASSERT_TRUE(journal_trim(locks_, folder(), id, 2).has_value());
  EXPECT_EQ(read_answer(id), bytes_of({1, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(journal_trim(locks_, folder(), id, 1).has_value());
  EXPECT_EQ(read_answer(id), bytes_of({0, 0, 0, 0}));
}

TEST_F(JournalCommands, AppendRefusesABadBookIdHeader) {
  struct HeaderCase {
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
  void* reserved =
      ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  const std::span<const std::uint8_t> update(static_cast<const std::uint8_t*>(reserved), size);
  expect_refusal(journal_append(locks_, folder(), "book", update),
                 "bad request: an update of 4294967296 bytes is too large for the crash journal");
  ::munmap(reserved, size);
  EXPECT_FALSE(fs::exists(folder()));
}

// A read cuts what looks like a torn tail; without the book's lock it would cut an append that
// is still writing its bytes, and the appends after it would land behind a hole.
TEST_F(JournalCommands, ReadsDuringAppendsOfTheSameBookNeverCutAnAppend) {
  const std::string_view id = "book-under-load";
  // Updates of about 1 MiB each, so that a read has time to fall inside a write.
  constexpr std::size_t kUpdates = 12;
  std::vector<Bytes> updates;
  for (std::size_t n = 0; n < kUpdates; ++n) updates.push_back(sample_update(n * 7 + 3, true));

  std::thread appender([&] {
    for (const Bytes& update : updates) ASSERT_TRUE(journal_append(locks_, folder(), id, update));
  });
  std::size_t reads = 0;
  for (; reads < 400; ++reads) {
    auto answer = journal_read(locks_, folder(), id);
    ASSERT_TRUE(answer.has_value()) << answer.error().display();
  }
  appender.join();

  const auto entries = journal_read_entries(folder(), id);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(*entries, updates);
}

TEST_F(JournalCommands, EachBookHasItsOwnLock) {
  EXPECT_EQ(&locks_.of("a"), &locks_.of("a"));
  EXPECT_NE(&locks_.of("a"), &locks_.of("b"));
}

}  // namespace
}  // namespace tansel::journal
