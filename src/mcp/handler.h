// The program's answers to the MCP requests that pass the transport: the server's
// description, `initialize`, the tool requests relayed to the window, and the defaults.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/async_wait.h"
#include "mcp/jsonrpc.h"
#include "mcp/relay.h"

namespace tansel::mcp {

inline constexpr std::string_view kServerName = "Tansel";
inline constexpr std::string_view kServerVersion = "0.3.3";
inline constexpr std::string_view kInstructions =
    "Tansel is a writing app for novelists. The writer chose which books and which rights are "
    "visible to you: only what you are shown exists for you, and nothing here changes their "
    "books. Use the tools to read what they allow, and say so plainly when something is not "
    "available.";

// What the transport hands each request to.
class McpService {
 public:
  virtual ~McpService() = default;
  virtual asio::awaitable<JsonRpcAnswer> answer(const JsonRpcRequest& request) = 0;
};

// The name the last `initialize` announced, shared by every copy of the handler.
class ClientNameSlot {
 public:
  std::string name() const;  // "unknown" when none was announced
  void set(std::string name);

 private:
  mutable std::mutex lock_;
  std::optional<std::string> name_;
};

// {protocolVersion, capabilities {tools {}}, serverInfo {name, version}, instructions}
nlohmann::json mcp_server_info(std::string_view protocol_version);

// The version an `initialize` answers: the requested one when this server speaks it, else
// the newest of the handshake revisions.
std::string negotiate_protocol_version(const nlohmann::json& requested);

// Why a front-end answer is no tool list or no tool result; nothing when it is one.
std::optional<std::string> tool_list_complaint(const nlohmann::json& value);
std::optional<std::string> tool_result_complaint(const nlohmann::json& value);

class McpHandler final : public McpService {
 public:
  McpHandler(std::shared_ptr<McpRelay> relay, std::shared_ptr<ClientNameSlot> client)
      : relay_(std::move(relay)), client_(std::move(client)) {}

  asio::awaitable<JsonRpcAnswer> answer(const JsonRpcRequest& request) override;

 private:
  JsonRpcAnswer initialize(const nlohmann::json& params);
  asio::awaitable<JsonRpcAnswer> list_tools();
  asio::awaitable<JsonRpcAnswer> call_tool(const nlohmann::json& params);

  std::shared_ptr<McpRelay> relay_;
  std::shared_ptr<ClientNameSlot> client_;
};

}  // namespace tansel::mcp
