// Book ids, safe-id checks and lower-case hex text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace tansel {

// A new version-4 UUID in lower-case 8-4-4-4-12 text. Callable from any thread.
std::string new_id();

// Two lower-case hex digits per byte, in byte order.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// The longest id: with ".journal", ".tansel" or ".pending" after it, it still names a file on
// every file system (255 bytes a name).
inline constexpr std::size_t kMaxIdLength = 128;

// True when `id` has 1 to kMaxIdLength characters, each an ASCII letter, a digit or "-".
bool is_safe_id(std::string_view id);

// Nothing when `id` is a safe id, else BadRequest "invalid book id {id}".
Result<void> check_id(std::string_view id);

// The same test with the text "invalid id {id}", for the commands whose ids are not book ids
// (crash journal, trash, pending imports, clean copy, identity).
Result<void> check_plain_id(std::string_view id);

}  // namespace tansel
