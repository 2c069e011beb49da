/*
 * Starts, describes, re-keys and stops a local HTTP endpoint. Each coroutine takes the state's
 * lock first and keeps it across its waits, so their work never interleaves. Starting goes from
 * the bound port to the token, the connection file and then the accept loop. The token and the
 * relay are shared between the running record and the request side, which is how a new token or an
 * incoming answer reaches a loop already started.
 */
#include "mcp/endpoint.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <future>

#include "mcp/files.h"
#include "mcp/handler.h"
#include "platform/file_io.h"

namespace tansel::mcp {

namespace {

using tcp = asio::ip::tcp;

}  // namespace

Result<RunningMcpServer> start_mcp_server(asio::io_context& context, std::unique_ptr<McpUi> ui,
                                          const EndpointPaths& paths,
                                          const EndpointSettings& settings) {
  auto listener = bind_mcp_listener(context, settings.ports);
  if (!listener) return fail(listener.error());
  boost::system::error_code error;
  // Several ports may be offered, so the one in use is read back from the socket.
  const tcp::endpoint local = listener->local_endpoint(error);
  if (error) return fail(AppError::io(error.message()));
  const std::uint16_t port = local.port();
  // Each failure below closes the listener as it goes out of scope, so the port is free.
  auto token = read_mcp_token(paths.mcp_token);
  if (!token) return fail(token.error());
  // Written before the loop starts, so a failed write returns with nothing to stop. The token is
  // copied here because it is moved into the shared slot further down.
  if (auto written = write_mcp_file(paths.mcp_json, {port, *token}); !written) {
    return fail(written.error());
  }
  auto relay = std::make_shared<McpRelay>(std::move(ui), settings.answer_timeout);
  auto client = std::make_shared<ClientNameSlot>();
  auto shared_token = std::make_shared<SharedToken>(std::move(*token));
  auto shared = std::make_shared<McpHttpShared>();
  // The captures are shared pointers held by value: each call makes a new handler, and all of them
  // use the same relay and name slot, which live as long as this function object.
  shared->services = [relay, client] { return std::make_shared<McpHandler>(relay, client); };
  shared->token = shared_token;
  shared->port = port;
  auto loop = AcceptLoop::start(context, std::move(*listener), std::move(shared));
  return RunningMcpServer{paths, std::move(shared_token), std::move(relay), std::move(loop), port};
}

McpConnectionInfo mcp_connection_info(const RunningMcpServer& running) {
  return build_mcp_connection_info(running.port, running.token->copy());
}

asio::awaitable<Result<McpConnectionInfo>> mcp_start(McpState& state, asio::io_context& context,
                                                     std::unique_ptr<McpUi> ui, EndpointPaths paths,
                                                     EndpointSettings settings) {
  auto guard = co_await state.lock.acquire();
  // An accept loop that ended by itself serves nobody: it is stopped and a new one started.
  if (state.running && state.running->accept_loop->has_ended()) {
    state.running->relay->close();
    co_await state.running->accept_loop->ended();
    state.running.reset();
  }
  // A second start is not an error: it reports the running endpoint and drops the `ui`, paths and
  // settings it was given.
  if (state.running) co_return mcp_connection_info(*state.running);
  auto started = start_mcp_server(context, std::move(ui), paths, settings);
  if (!started) co_return fail(started.error());
  // Taken before the move below, which empties `started`.
  McpConnectionInfo info = mcp_connection_info(*started);
  state.running = std::move(*started);
  co_return info;
}

asio::awaitable<void> stop_mcp_server(McpState& state) {
  auto guard = co_await state.lock.acquire();
  // The record leaves the state at once, so a repeated stop finds nothing. The lock is still held
  // until the loop has ended, so a start cannot slip in between.
  std::optional<RunningMcpServer> running = std::exchange(state.running, std::nullopt);
  if (!running) co_return;
  // The file is removed only if it still names this port. If another instance has since written
  // 27210 while this one runs on 47210, its file stays.
  if (const auto file = read_mcp_file(running->paths.mcp_json);
      file && file->port == running->port) {
    static_cast<void>(platform::remove_file(running->paths.mcp_json));
  }
  running->relay->close();
  running->accept_loop->stop();
  co_await running->accept_loop->ended();
}

asio::awaitable<std::optional<McpConnectionInfo>> mcp_info(McpState& state) {
  auto guard = co_await state.lock.acquire();
  if (!state.running) co_return std::nullopt;
  co_return mcp_connection_info(*state.running);
}

asio::awaitable<Result<std::optional<McpConnectionInfo>>> mcp_regenerate_token(
    McpState& state, const std::filesystem::path& token_path) {
  auto guard = co_await state.lock.acquire();
  if (!state.running) {
    // With nothing running, only the token file changes; the next start will read it.
    auto token = new_mcp_token(token_path);
    if (!token) co_return fail(token.error());
    co_return std::nullopt;
  }
  RunningMcpServer& running = *state.running;
  auto token = new_mcp_token(running.paths.mcp_token);
  if (!token) co_return fail(token.error());
  if (auto written = write_mcp_file(running.paths.mcp_json, {running.port, *token}); !written) {
    co_return fail(written.error());
  }
  // The token in memory changes last: if writing the connection file fails, the endpoint goes on
  // accepting the token which that file still holds.
  running.token->replace(std::move(*token));
  co_return mcp_connection_info(running);
}

asio::awaitable<void> mcp_respond(McpState& state, std::uint64_t id, nlohmann::json result) {
  auto guard = co_await state.lock.acquire();
  // An answer that arrives after the stop has no relay to go to and is dropped.
  if (state.running) state.running->relay->resolve(id, std::move(result));
}

void stop_mcp_server_on_exit(McpState& state, asio::io_context& context) {
  // The coroutine runs on the context's threads while this one blocks. Called from the only thread
  // running the context, the wait would never end.
  std::future<void> stopped = asio::co_spawn(context, stop_mcp_server(state), asio::use_future);
  stopped.wait();
}

}  // namespace tansel::mcp
