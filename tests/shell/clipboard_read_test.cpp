/*
 * Checks how raw clipboard bytes are understood: HTML is brought to UTF-8 whatever encoding it
 * came in, and an image is recognized by its first bytes without trusting any declared type. Both
 * functions take plain bytes, so no clipboard or display is needed.
 */
#include "shell/clipboard_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tansel::shell {
namespace {

// A bare literal ends at its first NUL on the way in; cases with NULs inside are therefore built
// as std::string with a length.
Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(ClipboardRead, ReadsHtmlAsTheSourceProgramEncodedIt) {
  struct Case {
    std::string given;
    std::string html;
    const char* what;
  };
  // The first two bytes choose the byte order: after ff fe, the pair e9 00 is U+00E9, which
  // becomes c3 a9. In the cut case five bytes hold the mark, one whole character and half of
  // another, and the half is dropped. Each stray byte in the UTF-8 case turns into its own ef bf
  // bd.
  for (const auto& [given, html, what] : std::vector<Case>{
           {"<p>Caf\xc3\xa9</p>", "<p>Caf\xc3\xa9</p>", "UTF-8"},
           {"\xef\xbb\xbf<p>x</p>", "<p>x</p>", "UTF-8 with its mark"},
           {std::string("\xff\xfe<\0p\0>\0\xe9\0", 10), "<p>\xc3\xa9", "UTF-16, little end first"},
           {std::string("\xfe\xff\0<\0p\0>", 8), "<p>", "UTF-16, big end first"},
           {std::string("\xff\xfe<\0p\0>\0\0\0", 10), "<p>", "UTF-16 ending in NUL"},
           {std::string("\xff\xfe<\0p", 5), "<", "UTF-16 cut in a character"},
           {std::string("<p>x</p>\0", 9), "<p>x</p>", "a NUL at the end"},
           {"<p>\xff\xc3</p>", "<p>\xef\xbf\xbd\xef\xbf\xbd</p>", "bytes that are no UTF-8"},
           {"", "", "nothing"},
       }) {
    EXPECT_EQ(clipboard_html_text(bytes_of(given)), html) << what;
  }
}

// The signatures are enough by themselves; no valid image has to follow.
TEST(ClipboardRead, KnowsAnImageByItsSignatureAlone) {
  EXPECT_EQ(image_signature(bytes_of("\x89PNG\r\n\x1a\n....")), "image/png");
  EXPECT_EQ(image_signature(bytes_of("\xff\xd8\xff\xe0")), "image/jpeg");
  EXPECT_EQ(image_signature(bytes_of("GIF89a")), "image/gif");
  EXPECT_EQ(image_signature(bytes_of("BM\x36\x00")), "image/bmp");
  // What xclip answers for every target, and images cut short.
  for (const char* text : {"Sails at dawn", "\x89PNG", "", "GIF", "\xff\xd8"}) {
    EXPECT_FALSE(image_signature(bytes_of(text))) << text;
  }
}

}  // namespace
}  // namespace tansel::shell
