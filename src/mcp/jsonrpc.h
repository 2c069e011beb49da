// JSON-RPC 2.0 messages as the transport reads them from a request body and writes them back.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>

namespace tansel::mcp {

struct JsonRpcRequest {
  nlohmann::json id;  // a string or an integer
  std::string method;
  nlohmann::json params;  // an object, or null when the request carried none
};

struct JsonRpcNotification {
  std::string method;
};

// A response or an error that a client sent.
struct JsonRpcResponse {};

using JsonRpcMessage = std::variant<JsonRpcRequest, JsonRpcNotification, JsonRpcResponse>;

// One message, or the reader's complaint.
tl::expected<JsonRpcMessage, std::string> read_jsonrpc_message(std::string_view body);

struct JsonRpcError {
  int code;
  std::string message;

  bool operator==(const JsonRpcError&) const = default;
};

inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kInvalidRequest = -32600;

using JsonRpcAnswer = tl::expected<nlohmann::json, JsonRpcError>;

// {"id":..,"jsonrpc":"2.0","result":..} or
// {"error":{"code":..,"message":..},"id":..,"jsonrpc":"2.0"}
nlohmann::json jsonrpc_response(const nlohmann::json& id, const JsonRpcAnswer& answer);

}  // namespace tansel::mcp
