/*
 * Writes the small pieces of PDF syntax into strings. The append functions add to a buffer the
 * caller owns, so a page or font table grows in one string; text_string wraps the hex digits in
 * brackets with a byte-order mark, and deflate returns a new string or an error.
 */
#include "export/pdf/pdf_syntax.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "export/layout/utf8.h"

namespace tansel::exports::pdf {

// Rounds once to a whole number of the smallest decimal, so a value such as -0.0004 at three
// decimals becomes 0 and gets no sign.
void append_number(std::string& out, double value, int decimals) {
  static constexpr long long kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  long long scale = kScales[std::clamp(decimals, 0, 6)];
  auto scaled = std::llround(value * static_cast<double>(scale));
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  char digits[24];
  auto end = fmt::format_to(digits, "{}", scaled / scale);
  out.append(digits, end);
  long long fraction = scaled % scale;
  if (fraction == 0) return;
  out += '.';
  // Writes digits until nothing is left, which drops trailing zeros: 12.05 scales to 12050, leaves
  // 50, and gives 0, then 5.
  for (scale /= 10; fraction != 0; scale /= 10) {
    out += static_cast<char>('0' + fraction / scale);
    fraction %= scale;
  }
}

void append_utf16_hex(std::string& out, std::string_view text) {
  auto unit = [&](unsigned value) { fmt::format_to(std::back_inserter(out), "{:04X}", value); };
  for (std::size_t i = 0; i < text.size();) {
    auto [c, length] = layout::decode_utf8(text, i);
    i += length;
    // Above U+FFFF a character takes a surrogate pair: U+1F600 gives D83D DE00.
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
}

std::string text_string(std::string_view text) {
  std::string out = "<FEFF";
  append_utf16_hex(out, text);
  return out + ">";
}

Result<std::string> deflate(std::string_view bytes) {
  // compress2 needs room for the worst case and puts the real length in size.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  // Level 3: twice as fast as zlib's default for a file a sixth larger.
  int status =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 3);
  if (status != Z_OK)
    return fail(AppError::export_failed("the PDF streams could not be compressed"));
  out.resize(size);
  return out;
}

}  // namespace tansel::exports::pdf
