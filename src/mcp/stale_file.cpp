#include "mcp/stale_file.h"

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "mcp/files.h"
#include "platform/file_io.h"
#include "platform/loopback_owner.h"

namespace tansel::mcp {

namespace asio = boost::asio;

bool our_endpoint_answers(std::uint16_t port, std::chrono::milliseconds limit) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  bool connected = false;
  socket.async_connect({asio::ip::address_v4::loopback(), port},
                       [&connected](boost::system::error_code error) { connected = !error; });
  context.run_for(limit);
  boost::system::error_code ignored;
  socket.close(ignored);
  context.run();
  // Another user's program on that port is not ours to hand the token to.
  return connected && platform::loopback_listener_is_ours(port);
}

void remove_stale_mcp_file(const std::filesystem::path& mcp_json) {
  const auto file = read_mcp_file(mcp_json);
  if (file && our_endpoint_answers(file->port)) return;
  static_cast<void>(platform::remove_file(mcp_json));
}

}  // namespace tansel::mcp
