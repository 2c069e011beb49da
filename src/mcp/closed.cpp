/*
 * Answers JSON-RPC requests on the bridge's side while the endpoint is out of reach, in French or
 * in English. The language is settled by one decision loop, run first over the process environment
 * and, if that settles nothing, over a file of NAME=value lines. The resulting flag is handed in
 * by the caller, picks the notice, and the answer carries that notice where the method has room
 * for text.
 */
#include "mcp/closed.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/utf8.h"
#include "mcp/ascii.h"
#include "mcp/handler.h"

namespace tansel::mcp {

namespace {

constexpr std::array<const char*, 4> kLocaleVariables{"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"};

bool starts_with_fr(std::string_view value) {
  return value.size() >= 2 && equal_ignoring_case(value.substr(0, 2), "fr");
}

// The variables of a file of NAME=value lines, the value possibly quoted.
std::optional<std::string> file_variable(const std::filesystem::path& file, const char* name) {
  // A file that cannot be opened gives no lines, so the variable counts as unset.
  std::ifstream in(file);
  std::string line;
  const std::string prefix = std::string(name) + "=";
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    if (!line.starts_with(prefix)) continue;
    std::string value = line.substr(prefix.size());
    // The size check keeps a lone quote from serving as both ends. `"fr_FR.UTF-8"` becomes
    // `fr_FR.UTF-8`; a value with unlike ends is kept as it stands.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // The loop goes on after a match, so the last assignment wins, as it would in a shell.
    found = value;
  }
  return found;
}

std::optional<bool> decide(const EnvironmentLookup& lookup) {
  for (const char* name : kLocaleVariables) {
    const auto value = lookup(name);
    // An unusable value passes the turn to the next name, but a usable one ends the search even
    // when it is not French: LC_ALL=C with LANG=fr_FR gives false.
    if (!value || value->empty() || !is_valid_utf8(*value)) continue;
    return starts_with_fr(*value);
  }
  return std::nullopt;
}

}  // namespace

bool system_prefers_french(const EnvironmentLookup& environment,
                           const std::filesystem::path& default_locale) {
  if (auto decided = decide(environment)) return *decided;
  // Reached when the environment decided nothing; an environment that says "not French" has
  // already returned.
  return decide([&](const char* name) { return file_variable(default_locale, name); })
      .value_or(false);
}

bool system_prefers_french() {
  return system_prefers_french([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

std::string_view closed_notice(bool french) {
  return french
             ? "Tansel est ferm\xC3\xA9, ou l'assistant IA y est \xC3\xA9teint : ouvre Tansel et "
               "allume-le dans les r\xC3\xA9glages."
             : "Tansel is closed, or its AI assistant is switched off: open Tansel and turn it on "
               "in Settings.";
}

nlohmann::json closed_answer(const nlohmann::json& request, bool french) {
  // The const lookup has no fallback for an absent key, so `id` must be present. It is echoed with
  // its own type, number or string.
  nlohmann::json answer{{"jsonrpc", "2.0"}, {"id", request["id"]}};
  const auto method = request.find("method");
  const std::string name =
      method != request.end() && method->is_string() ? method->get<std::string>() : "";
  const std::string notice(closed_notice(french));
  if (name == "initialize") {
    nlohmann::json version = "2025-06-18";
    if (const auto params = request.find("params");
        params != request.end() && params->is_object()) {
      if (const auto asked = params->find("protocolVersion");
          asked != params->end() && asked->is_string()) {
        // The version asked for is echoed, so the handshake can succeed; an absent or non-string
        // one leaves the default.
        version = *asked;
      }
    }
    answer["result"] = {{"capabilities", {{"tools", nlohmann::json::object()}}},
                        {"instructions", notice},
                        {"protocolVersion", version},
                        {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
  } else if (name == "ping") {
    answer["result"] = nlohmann::json::object();
  } else if (name == "tools/list") {
    answer["result"] = {{"tools", nlohmann::json::array()}};
  } else if (name == "tools/call") {
    // The notice travels as a tool result marked as an error, not as a protocol error. The extra
    // brace level makes `content` an array holding one object.
    answer["result"] = {{"content", {{{"type", "text"}, {"text", notice}}}}, {"isError", true}};
  } else {
    answer["error"] = {{"code", -32601}, {"message", "Method not found"}};
  }
  return answer;
}

}  // namespace tansel::mcp
