// UTF-8 stepping, one code point at a time, over text that the JSON reader has already checked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tansel::exports::layout {

// The code point that starts at byte `i` and its length in bytes; a stray byte reads as
// U+FFFD of length 1.
inline std::pair<char32_t, std::size_t> decode_utf8(std::string_view text, std::size_t i) {
  auto byte = static_cast<unsigned char>(text[i]);
  std::size_t length = byte < 0x80 ? 1 : byte < 0xC0 ? 0 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  if (length == 0 || i + length > text.size()) return {U'\uFFFD', 1};
  char32_t c = length == 1 ? byte : byte & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {U'\uFFFD', 1};
    c = (c << 6) | (next & 0x3Fu);
  }
  return {c, length};
}

inline bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace tansel::exports::layout
