// Trimming by the Unicode White_Space property, as the token file, the Authorization header and
// a client's announced name are read.
#pragma once

#include <string_view>

namespace tansel::mcp {

bool is_white_space(char32_t c);

// `text` without the White_Space characters at both ends; a text that is not UTF-8 is trimmed
// only of ASCII white space at each end up to the first broken sequence.
std::string_view trim_white_space(std::string_view text);

}  // namespace tansel::mcp
