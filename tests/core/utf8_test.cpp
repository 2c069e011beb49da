/*
 * Covers the test for well-formed UTF-8, the repair of broken bytes, the encoding of single
 * characters and the reading of CP437 names. Encoding is checked by a round trip through the lossy
 * decoder, the rest against fixed bytes.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace tansel {
namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string lossy;
};

TEST(Utf8, TellsWellFormedTextAndReplacesBrokenSequences) {
  // EF BF BD is U+FFFD. After E0 the byte 80 can't follow, so E0 80 AF gives three marks, one per
  // byte; E2 82 is a sound beginning cut short, so it gives a single mark and the z after it
  // survives.
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x93\x96", true, "\xF0\x9F\x93\x96"},
      {"\xFF\xFE", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Overlong forms, a surrogate, past U+10FFFF, and sequences cut short.
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE0\x80\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a\xC3", false, "a\xEF\xBF\xBD"},
      {"\xE2\x82z", false, "\xEF\xBF\xBDz"},
  };
  for (const auto& [bytes, valid, lossy] : cases) {
    EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
    EXPECT_EQ(to_utf8_lossy(bytes), lossy) << bytes;
  }
}

TEST(Utf8, WritesEveryLengthOfSequence) {
  // One character for each length, from one byte to four.
  for (const char32_t c : {U'a', U'\u00E9', U'\u66F8', U'\U0001F4D6'}) {
    std::string out;
    append_utf8(out, c);
    EXPECT_EQ(out.size(), utf8_length(c));
    ASSERT_EQ(decode_utf8_lossy(out), std::vector<char32_t>{c});
  }
}

TEST(Cp437, MapsTheUpperHalfAndKeepsAscii) {
  EXPECT_EQ(cp437_to_utf8("abc/1.txt"), "abc/1.txt");
  EXPECT_EQ(cp437_to_utf8("\x80\x82\x9E\xE1\xFF"), "\xC3\x87\xC3\xA9\xE2\x82\xA7\xC3\x9F\xC2\xA0");
}

}  // namespace
}  // namespace tansel
