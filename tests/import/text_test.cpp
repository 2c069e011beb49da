// The decoders and the name rules, unit by unit.
#include <gtest/gtest.h>

#include <string>

#include "import/document_name.h"
#include "import/text_decoding.h"

namespace tansel::imports {
namespace {

ByteView bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DecodeWindows1252, TheWhatwgIndexByteByByte) {
  const struct {
    // A std::string can hold a byte 00 when its length is given, which the last row needs; a C
    // string would end there.
    std::string bytes;
    std::string text;
  } cases[] = {
      {"abc", "abc"},
      {"\x80\x92\x96\x9F", "€’–Ÿ"},
      // The five bytes the index leaves to control characters.
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\xA0\xE9\xFF", "\xC2\xA0éÿ"},
      {std::string("\0\x7F", 2), std::string("\0\x7F", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_windows_1252(bytes_of(c.bytes)), c.text) << c.text;
}

// Read low byte first, 3C D8 0A DF gives the units D83C and DF0A, which join into U+1F30A. Half a
// pair becomes U+FFFD, and the h after it is kept.
TEST(DecodeUtf16, PairsOfBytesInEitherOrderWithBrokenSurrogatesReplaced) {
  const struct {
    const char* what;
    std::string bytes;
    // The byte order changes the meaning: D8 3D is a high surrogate only when read big-endian.
    Utf16Unit unit;
    std::string text;
  } cases[] = {
      {"little-endian", std::string("h\0\xE9\0", 4), utf16_le_unit, "hé"},
      {"big-endian", std::string("\0h\0\xE9", 4), utf16_be_unit, "hé"},
      {"a surrogate pair", "\x3C\xD8\x0A\xDF", utf16_le_unit, "🌊"},
      {"a lone high surrogate", std::string("\x3D\xD8h\0", 4), utf16_le_unit, "\uFFFDh"},
      {"a lone low surrogate", "\x0A\xDF", utf16_le_unit, "\uFFFD"},
      {"a high surrogate at the end", "\xD8\x3D", utf16_be_unit, "\uFFFD"},
      {"an odd last byte", std::string("h\0i", 3), utf16_le_unit, "h"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf16(bytes_of(c.bytes), c.unit), c.text) << c.what;
}

TEST(LineEnds, CrLfThenLoneCrBecomeLf) {
  // The order matters in c\r\r\nd: the second CR belongs to the LF, so two line ends result, where
  // replacing each CR first would give three.
  EXPECT_EQ(with_lf_line_ends("a\r\nb\rc\r\r\nd\n\re\r"), "a\nb\nc\n\nd\n\ne\n");
  EXPECT_EQ(with_lf_line_ends(""), "");
}

// Both slashes and a drive's colon end what comes before the name. Trailing separators and a "."
// component are passed over, but ".." is kept as a name. Only the last dot splits, and a leading
// dot does not.
TEST(DocumentName, TheLastComponentUnderWindowsRules) {
  const struct {
    const char* path;
    const char* name;
    const char* extension;
  } cases[] = {
      {"Roman.MD", "Roman", "md"},
      {"C:\\Users\\w\\My novel.final.docx", "My novel.final", "docx"},
      {"/home/w/drafts\\b.TXT", "b", "txt"},
      {"C:Roman.odt", "Roman", "odt"},
      {"C:", "", ""},
      {"", "", ""},
      {"/", "", ""},
      {"drafts/", "drafts", ""},
      {"drafts/./", "drafts", ""},
      {".notes", ".notes", ""},
      {".notes.md", ".notes", "md"},
      {"a/..", "..", ""},
      {"archive.", "archive", ""},
      {"notes.md.txt", "notes.md", "txt"},
      // Full Unicode lower-casing: a capital I with a dot keeps its dot as a combining mark.
      {"Livre.ΜΑΡΚ", "Livre", "μαρκ"},
      {"x.\xC4\xB0", "x", "i\xCC\x87"},
  };
  for (const auto& c : cases) {
    const DocumentName got = document_name(c.path);
    EXPECT_EQ(got.name, c.name) << c.path;
    EXPECT_EQ(got.extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace tansel::imports
