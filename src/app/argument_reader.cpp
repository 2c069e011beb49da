/*
 * Turns one JSON argument into a typed value, or into a sentence telling what was found and what
 * was expected. Nothing is converted on the way: digits inside a string are not a number, and 7.0
 * is refused where an integer is wanted. CommandCall puts the argument and command names in front
 * of the complaint.
 */
#include "app/argument_reader.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "core/json_value_text.h"

namespace tansel::app {

namespace {

using json = nlohmann::json;

tl::unexpected<std::string> invalid_type(const json& value, std::string_view wanted) {
  return tl::unexpected(
      fmt::format("invalid type: {}, expected {}", describe_json_value(value), wanted));
}

// For u32, 7 is returned, 4294967296 and -1 are invalid values, and 7.5 is an invalid type.
template <class T>
Read<T> read_unsigned(const json& value, std::string_view wanted) {
  // A non-negative number may be held as signed (a value built in C++ rather than parsed).
  const bool non_negative =
      value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
  if (non_negative) {
    const auto number = value.get<std::uint64_t>();
    // Compared at 64 bits before the cast, which would otherwise silently drop the high bits.
    if (number > std::numeric_limits<T>::max()) {
      return tl::unexpected(
          fmt::format("invalid value: integer `{}`, expected {}", number, wanted));
    }
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    return tl::unexpected(
        fmt::format("invalid value: integer `{}`, expected {}", value.get<std::int64_t>(), wanted));
  }
  return invalid_type(value, wanted);
}

}  // namespace

Read<std::string> read_text(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

Read<std::uint32_t> read_u32(const json& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}

Read<std::uint64_t> read_u64(const json& value) {
  return read_unsigned<std::uint64_t>(value, "u64");
}

Read<std::optional<std::string>> read_optional_text(const json& value) {
  if (value.is_null()) return std::nullopt;
  auto text = read_text(value);
  if (!text) return tl::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

Read<json> read_json(const json& value) {
  return value;
}

}  // namespace tansel::app
