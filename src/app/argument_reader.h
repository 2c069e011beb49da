// The readers of the commands' named JSON arguments. Each answers the value, or the reader's
// complaint in the words the front end receives after "invalid args `{argument}` for command
// `{command}`: " ("invalid type: integer `7`, expected a string").
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tl/expected.hpp>

namespace tansel::app {

template <class T>
using Read = tl::expected<T, std::string>;

Read<std::string> read_text(const nlohmann::json& value);
Read<std::uint32_t> read_u32(const nlohmann::json& value);
Read<std::uint64_t> read_u64(const nlohmann::json& value);
// null reads as no text.
Read<std::optional<std::string>> read_optional_text(const nlohmann::json& value);
// Any JSON value, as it is.
Read<nlohmann::json> read_json(const nlohmann::json& value);

}  // namespace tansel::app
