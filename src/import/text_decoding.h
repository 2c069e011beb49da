// Turning the bytes of a text file into UTF-8: windows-1252, UTF-16 in either byte order, and
// one line-end convention.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tansel::imports {

using ByteView = std::span<const std::uint8_t>;

// One byte at a time by the WHATWG windows-1252 index; never fails.
std::string decode_windows_1252(ByteView bytes);

// A UTF-16 code unit from the two bytes of a pair, in the file's order.
using Utf16Unit = char16_t (*)(std::uint8_t first, std::uint8_t second);
char16_t utf16_le_unit(std::uint8_t first, std::uint8_t second);
char16_t utf16_be_unit(std::uint8_t first, std::uint8_t second);

// Code units from successive pairs (an odd last byte is ignored), each unpaired surrogate
// replaced by U+FFFD.
std::string decode_utf16(ByteView bytes, Utf16Unit unit);

// Every CR LF pair becomes LF, then every remaining CR becomes LF.
std::string with_lf_line_ends(std::string text);

}  // namespace tansel::imports
