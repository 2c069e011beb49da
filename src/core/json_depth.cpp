/*
 * Measures bracket depth in one pass over the text, without recursion and without building a
 * value, and stops at the first bracket that goes too deep.
 */
#include "core/json_depth.h"

#include <fmt/format.h>

namespace tansel {

std::optional<std::string> json_nesting_complaint(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // With a limit of 2, "[[[" is refused at byte 2, the offset of the third bracket.
        if (++depth > max_depth) {
          return fmt::format("nesting deeper than {} levels at byte {}", max_depth, i);
        }
        break;
      case ']':
      case '}':
        // A closing bracket too many is the parser's to refuse.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace tansel
