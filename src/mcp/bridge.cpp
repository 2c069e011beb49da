/*
 * Relays JSON-RPC messages, one per line, as HTTP posts to a local port. Each line is parsed, the
 * connection file is read for port and token, the port's listener is checked, and the answer comes
 * back as one line of compact JSON. BridgeState carries the session id and protocol version
 * learned from one answer into the headers of later requests, so lines are handled strictly one
 * after another.
 */
#include "mcp/bridge.h"

#include <nlohmann/json.hpp>

#include "core/json_depth.h"
#include "core/utf8.h"
#include "mcp/ascii.h"
#include "mcp/client.h"
#include "mcp/closed.h"
#include "mcp/files.h"
#include "mcp/white_space.h"
#include "platform/loopback_owner.h"

namespace tansel::mcp {

namespace {

// JSON escapes line feeds inside strings, so the compact form always fits on one output line.
std::string output_form(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A JSON-RPC message without an id is a notification and must get no answer. A list of messages
// has no id of its own and counts as one here.
bool has_id(const nlohmann::json& message) {
  return message.is_object() && message.contains("id");
}

std::optional<std::string> unreachable(const BridgeState& state, const nlohmann::json& message,
                                       const std::string& why) {
  std::fprintf(stderr, "mcp bridge: Tansel is not reachable (%s)\n", why.c_str());
  if (!has_id(message)) return std::nullopt;
  return output_form(closed_answer(message, state.prefers_french));
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::string& complaint) {
  // Nesting is checked before a value is built, since dumping a value later recurses once per
  // level.
  if (auto deep = json_nesting_complaint(text)) {
    complaint = *deep;
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    complaint = error.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> bridge_forward_line(BridgeState& state, std::string_view line) {
  std::string complaint;
  const auto message = parse_json(line, complaint);
  if (!message) {
    std::fprintf(stderr, "mcp bridge: ignored a line that is not JSON: %s\n", complaint.c_str());
    return std::nullopt;
  }
  // Read again for every line, so a changed port or token takes effect with the next message.
  const auto file = state.connection_file ? read_mcp_file(*state.connection_file) : std::nullopt;
  if (!file) return unreachable(state, *message, "no mcp.json");
  // The token goes only to a listener of this user's.
  if (!platform::loopback_listener_is_ours(file->port)) {
    return unreachable(state, *message,
                       "nothing of this user listens on port " + std::to_string(file->port));
  }
  HeaderList headers{{"Authorization", "Bearer " + file->token},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json, text/event-stream"}};
  if (state.session_id) headers.emplace_back("Mcp-Session-Id", *state.session_id);
  if (state.protocol_version) headers.emplace_back("MCP-Protocol-Version", *state.protocol_version);
  const auto answer = http_post(file->port, "/mcp", headers, line, state.timeout);
  if (!answer) return unreachable(state, *message, answer.error().detail());

  for (const auto& [name, value] : answer->headers) {
    // The first matching header counts; an answer without one leaves the known session id in
    // place.
    if (equal_ignoring_case(name, "mcp-session-id")) {
      state.session_id = value;
      break;
    }
  }
  const std::string data = sse_first_data(*answer);
  std::string ignored;
  const auto value = parse_json(data, ignored);
  if (!value) {
    // Status 202 acknowledges a message without a reply, so nothing is written.
    if (answer->status == 202) return std::nullopt;
    // Makes an error so that the client does not wait in vain: a 404 with an empty body for id 7
    // gives code -32603 with id 7. A 200 with an empty body gives no line.
    if ((!data.empty() || answer->status >= 300) && has_id(*message)) {
      const nlohmann::json error{
          {"jsonrpc", "2.0"},
          {"id", (*message)["id"]},
          {"error",
           {{"code", -32603},
            {"message", "Tansel answered HTTP " + std::to_string(answer->status)}}}};
      return output_form(error);
    }
    return std::nullopt;
  }
  if (value->is_object()) {
    // The version is taken from any result that carries it as a string, without checking which
    // request was answered.
    const auto result = value->find("result");
    if (result != value->end() && result->is_object()) {
      const auto version = result->find("protocolVersion");
      if (version != result->end() && version->is_string())
        state.protocol_version = version->get<std::string>();
    }
  }
  return output_form(*value);
}

void run_bridge(BridgeState state, std::FILE* in, std::FILE* out) {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  for (;;) {
    // getline reuses and grows one buffer, so `line` is valid only until the next call. The loop
    // is left by break so that the buffer is freed below.
    const ssize_t read = ::getline(&buffer, &capacity, in);
    if (read < 0) break;
    std::string_view line(buffer, static_cast<std::size_t>(read));
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!is_valid_utf8(line)) break;
    if (trim_white_space(line).empty()) continue;
    const auto answer = bridge_forward_line(state, line);
    if (!answer) continue;
    // Flushed after each answer, because output to a pipe is buffered and the client may be
    // waiting for this line.
    if (std::fwrite(answer->data(), 1, answer->size(), out) != answer->size() ||
        std::fputc('\n', out) == EOF || std::fflush(out) != 0) {
      break;
    }
  }
  std::free(buffer);
}

}  // namespace tansel::mcp
