/*
 * Reads a request body into one of three message kinds and wraps an answer in its reply envelope.
 * Reading goes from nesting depth to syntax to the envelope's fields and returns the first
 * complaint as text. A `method` makes the message a request or, without an `id`, a notification;
 * lacking one, it can only be a response.
 */
#include "mcp/jsonrpc.h"

#include "core/json_depth.h"

namespace tansel::mcp {

namespace {

bool is_id(const nlohmann::json& id) {
  return id.is_string() || id.is_number_integer() || id.is_number_unsigned();
}

tl::unexpected<std::string> not_a_message(std::string why) {
  return tl::unexpected<std::string>("data is not a JSON-RPC message: " + std::move(why));
}

}  // namespace

tl::expected<JsonRpcMessage, std::string> read_jsonrpc_message(std::string_view body) {
  // Runs on the raw text, so that input nested too deeply is turned down before the parser builds
  // anything from it.
  if (auto complaint = json_nesting_complaint(body)) return tl::unexpected(*complaint);
  nlohmann::json message;
  try {
    message = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& error) {
    return tl::unexpected<std::string>(error.what());
  }
  if (!message.is_object()) return not_a_message("not an object");
  const auto version = message.find("jsonrpc");
  // The number 2.0 is refused too, since it does not equal the string.
  if (version == message.end() || *version != "2.0") {
    return not_a_message("`jsonrpc` is not \"2.0\"");
  }
  const auto id = message.find("id");
  if (const auto method = message.find("method"); method != message.end()) {
    if (!method->is_string()) return not_a_message("`method` is not a string");
    // A null `id` is refused here, not taken for a notification.
    if (id != message.end() && !is_id(*id)) {
      return not_a_message("`id` is neither a string nor an integer");
    }
    const auto params = message.find("params");
    if (params != message.end() && !params->is_object()) {
      return not_a_message("`params` is not an object");
    }
    if (id == message.end()) return JsonRpcNotification{method->get<std::string>()};
    return JsonRpcRequest{*id, method->get<std::string>(),
                          params == message.end() ? nlohmann::json() : *params};
  }
  const bool has_result = message.contains("result");
  const auto error = message.find("error");
  const bool has_error = error != message.end() && error->is_object();
  // Exactly one of the two must be present. A null `result` counts as present, an `error` that is
  // no object as absent. A null `id` is allowed, as JSON-RPC uses it when the request's id could
  // not be read.
  if (id != message.end() && (is_id(*id) || id->is_null()) && has_result != has_error) {
    return JsonRpcResponse{};
  }
  return not_a_message("neither a request, a notification nor a response");
}

nlohmann::json jsonrpc_response(const nlohmann::json& id, const JsonRpcAnswer& answer) {
  nlohmann::json response{{"jsonrpc", "2.0"}, {"id", id}};
  if (answer) {
    response["result"] = *answer;
  } else {
    response["error"] = {{"code", answer.error().code}, {"message", answer.error().message}};
  }
  return response;
}

}  // namespace tansel::mcp
