// The PDF syntax the writer needs: numbers, text strings, deflated streams.
#pragma once

#include <string>
#include <string_view>

#include "core/app_error.h"

namespace tansel::exports::pdf {

// A number with at most `decimals` decimals and no trailing zeros ("12.5", "-3", "0").
void append_number(std::string& out, double value, int decimals = 3);

// UTF-8 text as UTF-16BE hex digits, without the brackets or a byte-order mark.
void append_utf16_hex(std::string& out, std::string_view text);

// A text string for the document information: <FEFF...>.
std::string text_string(std::string_view text);

// The bytes compressed with zlib's deflate (the /FlateDecode filter).
Result<std::string> deflate(std::string_view bytes);

}  // namespace tansel::exports::pdf
