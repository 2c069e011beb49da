// The loopback HTTP endpoint: the accept loop, one task per connection, the gate and the
// transport in front of the MCP service.
#pragma once

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/app_error.h"
#include "mcp/async_wait.h"
#include "mcp/gate.h"
#include "mcp/handler.h"

namespace tansel::mcp {

// A new handle on the endpoint's one service for each request.
using McpServiceFactory = std::function<std::shared_ptr<McpService>()>;

// What the accept loop, every connection and every request share.
struct McpHttpShared {
  McpServiceFactory services;
  std::shared_ptr<SharedToken> token;
  std::uint16_t port = 0;
};

// A listener on 127.0.0.1 with a backlog of 128: the first of `ports` that binds, else a port
// the system chooses; the error of that last attempt when none binds.
Result<asio::ip::tcp::acceptor> bind_mcp_listener(asio::io_context& context,
                                                  const std::vector<std::uint16_t>& ports);

// The running accept loop and the connections it serves.
class AcceptLoop : public std::enable_shared_from_this<AcceptLoop> {
 public:
  static std::shared_ptr<AcceptLoop> start(asio::io_context& context,
                                           asio::ip::tcp::acceptor listener,
                                           std::shared_ptr<McpHttpShared> shared);
  ~AcceptLoop();

  // The stop signal: no connection is accepted after it; an idle connection is closed at once,
  // one that is answering a request once its answer is out (or after a short grace).
  void stop();
  // Ends when the loop and every connection task have ended.
  asio::awaitable<void> ended() { return ended_.wait(); }
  // Whether the loop has ended (by the stop, or by a failure it could not pass over).
  bool has_ended() const;

  struct Impl;

 private:
  explicit AcceptLoop(std::unique_ptr<Impl> impl);
  static asio::awaitable<void> accept_connections(std::shared_ptr<AcceptLoop> self);
  // One task has ended; the last one sets the event.
  void task_ended(std::optional<std::uint64_t> connection);

  std::unique_ptr<Impl> impl_;
  AsyncEvent ended_;
};

}  // namespace tansel::mcp
