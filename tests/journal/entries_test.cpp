/*
 * Pins the journal's byte layout by comparing encoder output with literal bytes, then checks that
 * decoding reverses it. An entry is a four-byte little-endian length followed by that many bytes,
 * and a read answer puts a four-byte count in front of its entries. Decoding yields the complete
 * entries and the length of the file they cover, so a caller can tell where a torn tail begins.
 * The round trip uses a file built without the encoder, so that a mistake shared by both
 * directions would still show.
 */
#include "journal/entries.h"

#include <gtest/gtest.h>

#include <string>

#include "journal_samples.h"

namespace tansel::journal {
namespace {
using samples::bytes_of;
using samples::journal_file_of;
using samples::sample_update;

TEST(JournalEntries, EncodesLengthLittleEndianThenTheBytes) {
  EXPECT_EQ(encode_journal_entry({}), bytes_of({0, 0, 0, 0}));
  EXPECT_EQ(encode_journal_entry(bytes_of({0xAB})), bytes_of({1, 0, 0, 0, 0xAB}));
  // 0x010203 is 66,051 bytes, each holding 7. The four length bytes all differ, so a wrong byte
  // order cannot pass.
  const Bytes long_update(0x01'02'03, 7);
  const auto entry = encode_journal_entry(long_update);
  ASSERT_EQ(entry->size(), 4 + long_update.size());
  EXPECT_EQ(Bytes(entry->begin(), entry->begin() + 4), bytes_of({3, 2, 1, 0}));
}

TEST(JournalEntries, ReadAnswerIsTheCountThenTheEntries) {
  const std::vector<Bytes> updates = {bytes_of({9}), bytes_of({7, 8}), {}};
  EXPECT_EQ(encode_journal_entries(updates),
            bytes_of({3, 0, 0, 0, 1, 0, 0, 0, 9, 2, 0, 0, 0, 7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(encode_journal_entries({}), bytes_of({0, 0, 0, 0}));
}

struct DecodeCase {
  std::string name;
  Bytes file;
  std::vector<Bytes> entries;
  std::size_t complete_length;
};

TEST(JournalEntries, DecodesCompleteEntriesAndStopsAtATornTail) {
  // A one-byte entry and an empty one, nine bytes in all. Ending on the empty entry checks that a
  // zero length at the very end still counts as complete.
  const Bytes two = bytes_of({1, 0, 0, 0, 0x41, 0, 0, 0, 0});
  const auto with_tail = [&](std::initializer_list<int> tail) {
    Bytes file = two;
    const Bytes extra = bytes_of(tail);
    file.insert(file.end(), extra.begin(), extra.end());
    return file;
  };
  const std::vector<Bytes> both = {bytes_of({0x41}), {}};
  // The maximum length covers overflow: in 32 bits, 4 + 0xFFFFFFFF wraps to 3, which would seem to
  // fit in the five-byte tail.
  const DecodeCase cases[] = {
      {"empty file", {}, {}, 0},
      {"one stray byte", bytes_of({5}), {}, 0},
      {"three stray bytes", bytes_of({5, 0, 0}), {}, 0},
      {"length past the end alone", bytes_of({2, 0, 0, 0, 1}), {}, 0},
      {"complete entries", two, both, two.size()},
      {"one stray byte after entries", with_tail({1}), both, two.size()},
      {"two stray bytes after entries", with_tail({1, 0}), both, two.size()},
      {"three stray bytes after entries", with_tail({1, 0, 0}), both, two.size()},
      {"last length one past the end", with_tail({3, 0, 0, 0, 1, 2}), both, two.size()},
      {"last length damaged to the maximum", with_tail({0xFF, 0xFF, 0xFF, 0xFF, 1}), both,
       two.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto journal = decode_journal(c.file);
    EXPECT_EQ(journal.entries, c.entries);
    EXPECT_EQ(journal.complete_length, c.complete_length);
  }
}

TEST(JournalEntries, DecodingTheEncodedUpdatesGivesThemBack) {
  std::vector<Bytes> updates;
  // sample_update cycles through 14 sizes, so 60 updates include each size at least four times.
  for (std::size_t n = 0; n < 60; ++n) updates.push_back(sample_update(n));
  const Bytes file = journal_file_of(updates);
  const auto journal = decode_journal(file);
  EXPECT_EQ(journal.entries, updates);
  EXPECT_EQ(journal.complete_length, file.size());

  // The read answer is the count followed by the file's entries byte for byte.
  const auto answer = encode_journal_entries(updates);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(Bytes(answer->begin(), answer->begin() + 4), bytes_of({60, 0, 0, 0}));
  EXPECT_EQ(Bytes(answer->begin() + 4, answer->end()), file);
}

}  // namespace
}  // namespace tansel::journal
