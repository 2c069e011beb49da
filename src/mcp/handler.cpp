/*
 * Turns a parsed JSON-RPC request into a result or an error, choosing by method name. `initialize`
 * is answered here and leaves the client's name in the shared slot; the two tool methods read that
 * name back and wait on the relay for the window's answer. The other known methods get fixed
 * replies. An answer from the window is checked for shape and then passed on unchanged. A failed
 * listing becomes a JSON-RPC error, while a tool call the window fails to answer becomes an
 * ordinary result marked `isError`.
 */
#include "mcp/handler.h"

#include <array>

#include "mcp/transport.h"
#include "mcp/white_space.h"

namespace tansel::mcp {

namespace {

constexpr std::string_view kNotValid = "the webview's answer is not valid: ";

// The explicit `array` keeps `content` a list even with its single block: text_result("x", true)
// gives {"content":[{"text":"x","type":"text"}],"isError":true}.
nlohmann::json text_result(const std::string& text, bool is_error) {
  return {{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})},
          {"isError", is_error}};
}

// The answers of the methods this server leaves to the protocol's defaults.
std::optional<nlohmann::json> default_answer(std::string_view method) {
  if (method == "ping") return nlohmann::json::object();
  if (method == "completion/complete") {
    // The empty lists here and below are spelled `json::array()` because empty braces would not
    // make an array.
    return nlohmann::json{{"completion", {{"values", nlohmann::json::array()}}}};
  }
  if (method == "prompts/list") return nlohmann::json{{"prompts", nlohmann::json::array()}};
  if (method == "resources/list") return nlohmann::json{{"resources", nlohmann::json::array()}};
  if (method == "resources/templates/list") {
    return nlohmann::json{{"resourceTemplates", nlohmann::json::array()}};
  }
  if (method == "server/discover") {
    nlohmann::json info = mcp_server_info(kLatestProtocolVersion);
    // Plain strings in braces become a JSON array, not an object. The list is a literal of its
    // own, so a newly supported version has to be added here as well.
    info["supportedVersions"] = {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25",
                                 "2026-07-28"};
    return info;
  }
  return std::nullopt;
}

}  // namespace

// Returns a copy made under the lock, so the caller's string stays valid when another `initialize`
// replaces the name.
std::string ClientNameSlot::name() const {
  const std::lock_guard guard(lock_);
  return name_.value_or("unknown");
}

void ClientNameSlot::set(std::string name) {
  const std::lock_guard guard(lock_);
  name_ = std::move(name);
}

nlohmann::json mcp_server_info(std::string_view protocol_version) {
  return {{"protocolVersion", protocol_version},
          {"capabilities", {{"tools", nlohmann::json::object()}}},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}},
          {"instructions", kInstructions}};
}

// Anything but a string, including the null that stands for an absent version, gets the fallback.
// The type is tested first because `get_ref` throws on a mismatch.
std::string negotiate_protocol_version(const nlohmann::json& requested) {
  if (requested.is_string()) {
    const auto& version = requested.get_ref<const std::string&>();
    if (is_supported_protocol_version(version)) return version;
  }
  return std::string(kLatestHandshakeVersion);
}

// Stops at the first problem and names its place: {"tools":[{"name":"a"}]} yields "tools[0] has no
// object `inputSchema`". An empty `tools` array passes.
std::optional<std::string> tool_list_complaint(const nlohmann::json& value) {
  if (!value.is_object())
    return "a tool list is an object, found " + std::string(value.type_name());
  const auto tools = value.find("tools");
  if (tools == value.end() || !tools->is_array()) return std::string("missing array `tools`");
  for (std::size_t i = 0; i < tools->size(); ++i) {
    const auto& tool = (*tools)[i];
    const std::string where = "tools[" + std::to_string(i) + "]";
    if (!tool.is_object()) return where + " is not an object";
    // `contains` has to come first: `operator[]` on a const object must not be given a missing
    // key.
    if (!tool.contains("name") || !tool["name"].is_string()) return where + " has no string `name`";
    if (!tool.contains("inputSchema") || !tool["inputSchema"].is_object()) {
      return where + " has no object `inputSchema`";
    }
  }
  // The cursor may be absent, but an explicit null counts as a wrong type.
  if (const auto cursor = value.find("nextCursor"); cursor != value.end() && !cursor->is_string()) {
    return std::string("`nextCursor` is not a string");
  }
  return std::nullopt;
}

// One of the three known fields is enough, so {"isError":true} alone passes; each field that is
// present must then have the right type.
std::optional<std::string> tool_result_complaint(const nlohmann::json& value) {
  if (!value.is_object())
    return "a tool result is an object, found " + std::string(value.type_name());
  const auto content = value.find("content");
  const auto structured = value.find("structuredContent");
  const auto is_error = value.find("isError");
  if (content == value.end() && structured == value.end() && is_error == value.end()) {
    return std::string("none of `content`, `structuredContent` and `isError`");
  }
  // A value that is not a string compares unequal too, so null or true is refused like a wrong
  // word.
  if (const auto kind = value.find("resultType"); kind != value.end() && *kind != "complete") {
    return std::string("`resultType` is not \"complete\"");
  }
  if (content != value.end()) {
    if (!content->is_array()) return std::string("`content` is not an array");
    for (std::size_t i = 0; i < content->size(); ++i) {
      const auto& item = (*content)[i];
      if (!item.is_object() || !item.contains("type") || !item["type"].is_string()) {
        return "content[" + std::to_string(i) + "] has no string `type`";
      }
    }
  }
  if (structured != value.end() && !structured->is_object()) {
    return std::string("`structuredContent` is not an object");
  }
  if (is_error != value.end() && !is_error->is_boolean())
    return std::string("`isError` is not a boolean");
  return std::nullopt;
}

// The request is held by reference across the waits below, so the caller must keep it alive until
// this coroutine has finished.
asio::awaitable<JsonRpcAnswer> McpHandler::answer(const JsonRpcRequest& request) {
  if (request.method == "initialize") co_return initialize(request.params);
  if (request.method == "tools/list") co_return co_await list_tools();
  if (request.method == "tools/call") co_return co_await call_tool(request.params);
  if (auto answered = default_answer(request.method)) co_return *answered;
  // The error's message is just the unknown method's name.
  co_return tl::unexpected(JsonRpcError{kMethodNotFound, request.method});
}

// Never fails: a missing or misshapen `clientInfo` only costs the client its name.
JsonRpcAnswer McpHandler::initialize(const nlohmann::json& params) {
  std::string name;
  if (params.is_object()) {
    const auto info = params.find("clientInfo");
    if (info != params.end() && info->is_object()) {
      const auto given = info->find("name");
      if (given != info->end() && given->is_string()) {
        name = std::string(trim_white_space(given->get_ref<const std::string&>()));
      }
    }
  }
  // Reached for an absent name as well as for one that is empty after trimming.
  if (name.empty()) name = "unknown";
  // The slot holds one name for all clients, so later tool requests carry the name of whichever
  // client initialized last.
  client_->set(name);
  relay_->ui().emit_mcp_client(name);
  // `value` throws on anything but an object, and `params` is null when the request carried none;
  // the null passed on then selects the fallback version.
  const nlohmann::json requested =
      params.is_object() ? params.value("protocolVersion", nlohmann::json()) : nlohmann::json();
  return mcp_server_info(negotiate_protocol_version(requested));
}

// A refusal, a time-out, a stop and a malformed list all end as kInternalError, told apart only by
// their text.
asio::awaitable<JsonRpcAnswer> McpHandler::list_tools() {
  auto answer =
      co_await relay_->ask_webview(RequestKind::List, std::nullopt, std::nullopt, client_->name());
  if (!answer) co_return tl::unexpected(JsonRpcError{kInternalError, display_text(answer.error())});
  if (auto complaint = tool_list_complaint(*answer)) {
    co_return tl::unexpected(
        JsonRpcError{kInternalError, display_text(Failed{std::string(kNotValid) + *complaint})});
  }
  co_return std::move(*answer);
}

// Wrongly shaped `arguments` are a protocol error, while a missing name is a tool result with
// `isError`. The arguments are judged first: {"name":5,"arguments":[]} gets kInvalidParams,
// {"name":5} gets the complaint about the name.
asio::awaitable<JsonRpcAnswer> McpHandler::call_tool(const nlohmann::json& params) {
  std::optional<std::string> name;
  std::optional<nlohmann::json> arguments;
  if (params.is_object()) {
    if (const auto given = params.find("name"); given != params.end() && given->is_string()) {
      name = given->get<std::string>();
    }
    // Absent arguments stay unset and are left out of the event; an explicit null is refused, as
    // it is no object.
    if (const auto given = params.find("arguments"); given != params.end()) {
      // Arguments of another shape are not dropped and the tool run without them.
      if (!given->is_object()) {
        co_return tl::unexpected(
            JsonRpcError{kInvalidParams, "tools/call `arguments` must be an object"});
      }
      arguments = *given;
    }
  }
  if (!name) co_return text_result(display_text(Failed{"tools/call needs a tool `name`"}), true);
  const std::string client = client_->name();
  auto answer = co_await relay_->ask_webview(RequestKind::Call, std::move(name),
                                             std::move(arguments), client);
  if (!answer) co_return text_result(display_text(answer.error()), true);
  if (auto complaint = tool_result_complaint(*answer)) {
    co_return text_result(display_text(Failed{std::string(kNotValid) + *complaint}), true);
  }
  co_return std::move(*answer);
}

}  // namespace tansel::mcp
