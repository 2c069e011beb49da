#include "export/pdf/pdf_syntax.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cmath>

#include "export/layout/utf8.h"

namespace tansel::exports::pdf {

void append_number(std::string& out, double value, int decimals) {
  double scale = std::pow(10, decimals);
  auto scaled = static_cast<long long>(std::llround(value * scale));
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  auto whole_scale = static_cast<long long>(scale);
  fmt::format_to(std::back_inserter(out), "{}", scaled / whole_scale);
  long long fraction = scaled % whole_scale;
  if (fraction == 0) return;
  std::string digits = fmt::format("{:0{}}", fraction, decimals);
  digits.erase(digits.find_last_not_of('0') + 1);
  out += '.';
  out += digits;
}

void append_utf16_hex(std::string& out, std::string_view text) {
  auto unit = [&](unsigned value) { fmt::format_to(std::back_inserter(out), "{:04X}", value); };
  for (std::size_t i = 0; i < text.size();) {
    auto [c, length] = layout::decode_utf8(text, i);
    i += length;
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
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  // Level 6 is zlib's balance: smaller files at little cost over the fastest level.
  int status =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 6);
  if (status != Z_OK)
    return fail(AppError::export_failed("the PDF streams could not be compressed"));
  out.resize(size);
  return out;
}

}  // namespace tansel::exports::pdf
