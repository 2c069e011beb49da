// The assistant's command bodies: each hands its inputs to the endpoint's functions, which
// hold McpState's lock.
#include "app/commands/mcp_commands.h"

#include <memory>

#include "mcp/endpoint.h"

namespace tansel::app {

namespace {

// The relay's way to the window: the events go through the window shell, which never waits
// for the main loop to take them.
class ShellMcpUi final : public mcp::McpUi {
 public:
  explicit ShellMcpUi(shell::AppHandle* app) : app_(app) {}

  std::optional<std::string> emit_mcp_request(const std::string& payload) override {
    if (app_ == nullptr) return std::string("the window is not there");
    app_->emit_json_text("mcp://request", payload);
    return std::nullopt;
  }
  void emit_mcp_client(const std::string& name) override {
    if (app_ != nullptr) app_->emit("mcp://client", {{"client", name}});
  }

 private:
  shell::AppHandle* app_;
};

}  // namespace

core::asio::awaitable<Result<mcp::McpConnectionInfo>> McpCommands::mcp_start(
    CommandCall& call, mcp::McpState& mcp_state, Dirs& dirs) {
  // Named locals rather than temporaries inside the co_await: g++ 12 may destroy those twice.
  mcp::EndpointPaths paths{dirs.mcp_json, dirs.mcp_token};
  mcp::EndpointSettings settings;
  auto ui = std::make_unique<ShellMcpUi>(call.app());
  auto started = co_await mcp::mcp_start(mcp_state, call.runtime().context(), std::move(ui),
                                         std::move(paths), std::move(settings));
  co_return started;
}

core::asio::awaitable<Result<void>> McpCommands::mcp_stop(CommandCall&, mcp::McpState& mcp_state) {
  co_await mcp::stop_mcp_server(mcp_state);
  co_return Result<void>();
}

core::asio::awaitable<Result<std::optional<mcp::McpConnectionInfo>>> McpCommands::mcp_info(
    CommandCall&, mcp::McpState& mcp_state) {
  co_return co_await mcp::mcp_info(mcp_state);
}

core::asio::awaitable<Result<std::optional<mcp::McpConnectionInfo>>>
McpCommands::mcp_regenerate_token(CommandCall&, mcp::McpState& mcp_state, Dirs& dirs) {
  co_return co_await mcp::mcp_regenerate_token(mcp_state, dirs.mcp_token);
}

core::asio::awaitable<Result<void>> McpCommands::mcp_respond(CommandCall&, std::uint64_t id,
                                                             nlohmann::json result,
                                                             mcp::McpState& mcp_state) {
  co_await mcp::mcp_respond(mcp_state, id, std::move(result));
  co_return Result<void>();
}

}  // namespace tansel::app
