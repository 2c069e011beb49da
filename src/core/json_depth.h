// The nesting limit of every JSON text that comes from outside the program (book manifests,
// library.json, command arguments). Copying, writing or walking a parsed value recurses once
// per level, so a deep text is refused before any value is built from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tansel {

inline constexpr std::size_t kMaxJsonDepth = 256;

// Nothing when no object or list of the text lies deeper than `max_depth` levels; else the
// reader's complaint, "nesting deeper than {max_depth} levels at byte {offset}". Only the
// nesting is looked at: a text that passes may still fail to parse.
std::optional<std::string> json_nesting_complaint(std::string_view text,
                                                  std::size_t max_depth = kMaxJsonDepth);

}  // namespace tansel
