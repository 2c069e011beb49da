/*
 * Checks the hex writer, two SipHash variants, the generated ids and the rule for which ids are
 * accepted. The hash is held to fixed values, while ids, which differ from call to call, are
 * judged by their shape and by being distinct. expect_well_formed joins the two halves: a
 * generated id must also pass check_id, so the program accepts the ids it makes.
 */
#include "core/ids.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

#include "core/siphash.h"

namespace tansel {
namespace {

TEST(HexLower, WritesTwoLowerCaseDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(hex_lower(bytes), "000fa0ff");
  EXPECT_EQ(hex_lower({}), "");
}

// The reference vectors of SipHash-2-4 (key 00..0f, message 00..n-1) pin down the rounds and
// the length byte; the ids use the same code with one and three rounds.
TEST(SipHash, MatchesTheReferenceVectors) {
  // The key bytes 00..0f as two little-endian words: byte 00 is the lowest of k0, byte 08 the
  // lowest of k1.
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  // Fifteen bytes make one full eight-byte block and seven left over, which share the last block
  // with the length byte.
  std::array<std::uint8_t, 15> message{};
  std::iota(message.begin(), message.end(), std::uint8_t{0});
  EXPECT_EQ(siphash(kSipHash24, k0, k1, {}), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(siphash(kSipHash24, k0, k1, message), 0xa129ca6149be45e5ULL);
  EXPECT_NE(siphash(kSipHash13, k0, k1, message), siphash(kSipHash24, k0, k1, message));
}

// A failed ASSERT returns from this helper only; the calling test goes on with its next statement.
void expect_well_formed(const std::string& id) {
  ASSERT_EQ(id.size(), 36u) << id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      ASSERT_EQ(id[i], '-') << id;
    } else {
      ASSERT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
  }
  // Index 14 opens the third group and holds the version. Index 19 opens the fourth, whose top two
  // bits are 10, which leaves 8, 9, a or b.
  ASSERT_EQ(id[14], '4') << id;
  ASSERT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
  ASSERT_TRUE(check_id(id)) << id;
}

TEST(NewId, IsAVersionFourUuidThatDiffersFromTheLast) {
  const std::string first = new_id();
  const std::string second = new_id();
  expect_well_formed(first);
  expect_well_formed(second);
  EXPECT_NE(first, second);
}

TEST(NewId, HundredThousandIdsOnEightThreadsAreDistinct) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 12'500;
  // Sized before the threads start, so the outer vector never moves, and each thread fills only
  // its own element without a lock.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      made[t].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(new_id());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& ids : made) {
    for (const auto& id : ids) {
      expect_well_formed(id);
      distinct.insert(id);
    }
  }
  // The set drops duplicates, so one repeated id would leave fewer than 8 * 12,500 = 100,000.
  EXPECT_EQ(distinct.size(), std::size_t{kThreads * kPerThread});
}

struct IdCase {
  std::string id;
  bool safe;
};

TEST(CheckId, AcceptsOnlyAsciiLettersDigitsAndHyphensUpToItsLength) {
  const IdCase cases[] = {
      {"3f2a-ABC-9", true},
      {"-", true},
      {"", false},
      {"a b", false},
      {"a/b", false},
      {"a.b", false},
      {"\xC3\xA9", false},
      {"a_b", false},
      {"../x", false},
      {"a\nb", false},
      // Long enough to name the book's files, and no longer.
      {std::string(128, 'a'), true},
      {std::string(129, 'a'), false},
      {std::string(10'000, 'a'), false},
  };
  for (const auto& [id, safe] : cases) {
    EXPECT_EQ(is_safe_id(id), safe) << id;
    const auto checked = check_id(id);
    // Stops at a wrong verdict, so that error() below is read only from a refused result.
    ASSERT_EQ(checked.has_value(), safe) << id;
    if (!safe) {
      EXPECT_EQ(checked.error().display(), "bad request: invalid book id " + id);
      EXPECT_EQ(check_plain_id(id).error().display(), "bad request: invalid id " + id);
    }
  }
}

}  // namespace
}  // namespace tansel
