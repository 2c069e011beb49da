// UTF-8 checks and conversions for names and texts that come from outside.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tansel {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// True for well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The code points of `text`, each broken sequence replaced by U+FFFD.
std::vector<char32_t> decode_utf8_lossy(std::string_view text);

// The number of UTF-8 bytes of a code point.
std::size_t utf8_length(char32_t c);

void append_utf8(std::string& out, char32_t c);

// `text` with each broken sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

// Bytes of the ZIP format's historic code page 437 as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace tansel
