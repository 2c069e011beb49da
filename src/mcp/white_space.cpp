/*
 * Trims Unicode white space from both ends of UTF-8 text without copying it. trim_white_space
 * decodes forward from the front and then steps back from the end one code point at a time,
 * testing each with is_white_space. A broken sequence stops the trimming at that end. The result
 * is a view into the caller's text and must not outlive it.
 */
#include "mcp/white_space.h"

#include <optional>

namespace tansel::mcp {

namespace {

// The code point that starts at `at`, with its length; nothing for a broken sequence.
struct Decoded {
  char32_t c;
  std::size_t length;
};

// `at` must lie inside the text. The lead byte gives the length and the top bits, and each
// continuation byte adds six more: E2 80 89 gives 0x02, 0x80, then 0x2009, with length 3.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) return Decoded{lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    // A continuation byte, or a lead byte of 0xF8 and above, starts no sequence.
    return std::nullopt;
  }
  // The sequence is cut off by the end of the text; checked before the loop reads those bytes.
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return Decoded{c, length};
}

// The start of the code point that ends just before `end`, walking back over continuation bytes.
std::size_t start_before(std::string_view text, std::size_t end) {
  // `end` must be above 0. The walk stops four bytes back, the longest sequence decode_at knows.
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = decode_at(text, begin);
    if (!decoded || !is_white_space(decoded->c)) break;
    begin += decoded->length;
  }
  // For text that is all white space `begin` is already the size, so the loop is skipped and the
  // result is empty.
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = start_before(text, end);
    const auto decoded = start < begin ? std::nullopt : decode_at(text, start);
    // The decoded length must reach exactly to `end`. In "a" followed by a space and a stray 0x80,
    // the walk back lands on the space, whose length 1 ends one byte short, so nothing is trimmed.
    // A start before `begin` would reach into what the front has already given up.
    if (start < begin || !decoded || start + decoded->length != end || !is_white_space(decoded->c))
      break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace tansel::mcp
