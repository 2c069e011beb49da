// The bridge's own words while Tansel cannot be reached, and the language they are in.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tansel::mcp {

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// LC_ALL, LC_MESSAGES, LANGUAGE, LANG: the first that is set and not empty decides; with none,
// the same variables in the system's default locale file. True when the deciding value starts
// with "fr" in any letter case.
bool system_prefers_french(const EnvironmentLookup& environment,
                           const std::filesystem::path& default_locale = "/etc/default/locale");
bool system_prefers_french();

std::string_view closed_notice(bool french);

// The bridge's answer to a request (an object with an `id`) while the endpoint cannot be
// reached: initialize, ping, tools/list and tools/call, else "Method not found".
nlohmann::json closed_answer(const nlohmann::json& request, bool french);

}  // namespace tansel::mcp
