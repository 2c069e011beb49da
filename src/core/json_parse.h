// Parsing a JSON text that comes from outside the program.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace tansel {

// The reader's message without its "[json.exception.…] " tag.
std::string json_error_message(const nlohmann::json::exception& error);

// One JSON value, white space around it and nothing else, after the nesting check; a failure
// is Json with the reader's message.
Result<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace tansel
