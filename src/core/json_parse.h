// Parsing a JSON text that comes from outside the program.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace tansel {

// The reader's message without its "[json.exception.…] " tag.
std::string json_error_message(const nlohmann::json::exception& error);

// One JSON value, white space around it and nothing else, after the nesting check; a failure
// is Json with the reader's message.
Result<nlohmann::json> parse_json_text(std::string_view text);

// The step of a path into an element of a list: a byte that no parsed key (valid UTF-8) holds.
inline constexpr std::string_view kListElement = "\xff";

// Whether `key` must not come twice in the object at `path`: the keys that lead to it from the
// top value, kListElement for an element of a list.
using WatchedKey = std::function<bool(std::span<const std::string> path, std::string_view key)>;

// As parse_json_text, and a watched key given twice is Json "duplicate field `key`", which the
// reader's "last one wins" would otherwise hide.
Result<nlohmann::json> parse_refusing_duplicates(std::string_view text, const WatchedKey& watched);

}  // namespace tansel
