/*
 * Turns the bytes of a text into UTF-8 with LF line ends. The decoders do not look for a byte
 * order mark, so the caller must strip it first. Line ends are changed after decoding, when CR and
 * LF are single bytes that cannot occur inside a longer character.
 */
#include "import/text_decoding.h"

#include <array>

#include "core/utf8.h"

namespace tansel::imports {
namespace {

// Bytes 80 to 9F; the five the index leaves to control characters keep their own values.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string decode_windows_1252(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) {
    // Outside the table's range a byte is its own code point. Byte 93 takes entry 19, U+201C.
    const char32_t c = byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
    append_utf8(out, c);
  }
  return out;
}

char16_t utf16_le_unit(std::uint8_t first, std::uint8_t second) {
  return static_cast<char16_t>(first | (second << 8));
}

char16_t utf16_be_unit(std::uint8_t first, std::uint8_t second) {
  return static_cast<char16_t>((first << 8) | second);
}

std::string decode_utf16(ByteView bytes, Utf16Unit unit) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto unit_at = [&](std::size_t i) { return unit(bytes[2 * i], bytes[2 * i + 1]); };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t first = unit_at(i);
    // A high surrogate without its partner is replaced alone; the unit after it is decoded on its
    // own turn.
    if (is_high_surrogate(first) && i + 1 < units && is_low_surrogate(unit_at(i + 1))) {
      const char16_t second = unit_at(++i);
      // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
      append_utf8(out, 0x10000 + ((char32_t{first} - 0xD800) << 10) + (second - 0xDC00));
    } else if (is_high_surrogate(first) || is_low_surrogate(first)) {
      append_utf8(out, kReplacementChar);
    } else {
      append_utf8(out, first);
    }
  }
  return out;
}

std::string with_lf_line_ends(std::string text) {
  // `kept` never overtakes `i`, so the text can be rewritten in place.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      text[kept++] = '\n';
    } else {
      text[kept++] = text[i];
    }
  }
  text.resize(kept);
  return text;
}

}  // namespace tansel::imports
