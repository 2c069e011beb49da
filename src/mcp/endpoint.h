// The assistant's endpoint as the commands see it: at most one runs, held by McpState.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/app_error.h"
#include "mcp/async_wait.h"
#include "mcp/connection_info.h"
#include "mcp/gate.h"
#include "mcp/relay.h"
#include "mcp/server.h"

namespace tansel::mcp {

inline constexpr std::array<std::uint16_t, 3> kPreferredPorts{47210, 27210, 17210};
inline constexpr std::chrono::milliseconds kAnswerTimeout{30000};

struct EndpointPaths {
  std::filesystem::path mcp_json;
  std::filesystem::path mcp_token;
};

struct RunningMcpServer {
  EndpointPaths paths;
  std::shared_ptr<SharedToken> token;
  std::shared_ptr<McpRelay> relay;
  std::shared_ptr<AcceptLoop> accept_loop;  // its stop signal and its end
  std::uint16_t port = 0;
};

// The managed state: one lock with one permit around the running endpoint, if any.
struct McpState {
  AsyncLock lock;
  std::optional<RunningMcpServer> running;
};

struct EndpointSettings {
  std::vector<std::uint16_t> ports{kPreferredPorts.begin(), kPreferredPorts.end()};
  std::chrono::milliseconds answer_timeout = kAnswerTimeout;
};

// Binds, takes the token, writes mcp.json and starts the accept loop; on a failure the port
// is free again and nothing runs.
Result<RunningMcpServer> start_mcp_server(asio::io_context& context, std::unique_ptr<McpUi> ui,
                                          const EndpointPaths& paths,
                                          const EndpointSettings& settings);

McpConnectionInfo mcp_connection_info(const RunningMcpServer& running);

// The commands' work, each under McpState's lock.
// The paths and settings are taken by value: a coroutine keeps no reference to a caller's
// temporaries.
asio::awaitable<Result<McpConnectionInfo>> mcp_start(McpState& state, asio::io_context& context,
                                                     std::unique_ptr<McpUi> ui, EndpointPaths paths,
                                                     EndpointSettings settings);
asio::awaitable<void> stop_mcp_server(McpState& state);
asio::awaitable<std::optional<McpConnectionInfo>> mcp_info(McpState& state);
asio::awaitable<Result<std::optional<McpConnectionInfo>>> mcp_regenerate_token(
    McpState& state, const std::filesystem::path& token_path);
asio::awaitable<void> mcp_respond(McpState& state, std::uint64_t id, nlohmann::json result);

// Runs the stop to its end from a thread that is not one of the runtime's workers.
void stop_mcp_server_on_exit(McpState& state, asio::io_context& context);

}  // namespace tansel::mcp
