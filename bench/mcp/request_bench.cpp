// Requests per second through the assistant's endpoint (gate, transport, JSON-RPC, handler)
// against a bare Beast server that answers every request with the same JSON body, both on
// the same worker threads and driven by the same keep-alive clients in the same run.
//
//   mcp_request_bench [clients] [requests per client]
// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/test_folder.h"
#include "mcp/endpoint.h"
#include "mcp/loopback_client.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Stands in for the application window: a request handed to it gets no value back and client news
// is dropped. That suffices here, since the clients send nothing but pings.
class NoWindow final : public tansel::mcp::McpUi {
 public:
  std::optional<std::string> emit_mcp_request(const std::string&) override { return std::nullopt; }
  void emit_mcp_client(const std::string&) override {}
};

// The floor: read a request, answer a fixed body, keep the connection.
asio::awaitable<void> echo_connection(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  // Kept outside the loop because a read may take in more than one message; the surplus is the
  // start of the next request and would be lost with a new buffer.
  beast::flat_buffer buffer;
  for (;;) {
    // A new message for each turn, so that no header or body of the previous request lingers in
    // it.
    http::request<http::string_body> request;
    boost::system::error_code error;
    // redirect_error puts a failure into `error` instead of throwing. A client that closes its
    // connection lands here too, which is the normal end of this coroutine.
    co_await http::async_read(stream, buffer, request,
                              asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type, "application/json");
    response.body() = R"({"id":1,"jsonrpc":"2.0","result":{}})";
    response.keep_alive(request.keep_alive());
    // Sets Content-Length from the body, so it must come after the body is filled in. Without a
    // length the client could not tell where a reply ends on a connection that stays open.
    response.prepare_payload();
    co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
  }
}

// Holds the acceptor by reference, so the acceptor must outlive this coroutine. The first accept
// error ends the loop.
asio::awaitable<void> echo_server(tcp::acceptor& acceptor) {
  for (;;) {
    boost::system::error_code error;
    // Each connection gets a strand of its own, so its steps never run at the same time on two of
    // the worker threads, while different connections still run in parallel.
    tcp::socket socket =
        co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()),
                                       asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    asio::co_spawn(socket.get_executor(), echo_connection(std::move(socket)), asio::detached);
  }
}

// Each client thread keeps one connection and waits for a reply before it sends again, so at most
// `clients` requests are under way at once. The time includes starting the threads and connecting.
// With 32 clients of 500 requests, 16,000 replies in 2 seconds give 8,000 per second. The product
// is formed as an int and must fit one.
double requests_per_second(std::uint16_t port, const std::string& token, int clients,
                           int requests) {
  const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  // Built once and shared by the threads, which only read it. Content-Length comes out as 40 for
  // this body, and HTTP/1.1 keeps the connection open without a header asking for it.
  const std::string request =
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nAuthorization: Bearer " + token +
      "\r\nAccept: application/json, text/event-stream\r\nContent-Type: application/json\r\n" +
      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      tansel::testing::LoopbackSocket socket(port);
      for (int n = 0; n < requests; ++n) {
        if (!socket.send_all(request) || !socket.read_reply()) {
          std::fprintf(stderr, "mcp_request_bench: a request was not answered\n");
          std::exit(1);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return clients * requests / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 32;
  const int requests = argc > 2 ? std::atoi(argv[2]) : 500;
  asio::io_context context;
  // Keeps run() from returning while there is nothing to do yet; otherwise the workers could end
  // before the first server is started.
  auto work = asio::make_work_guard(context);
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back([&] { context.run(); });

  // Port 0 lets the system choose a free port, which local_endpoint() reports below.
  tcp::acceptor echo(context, {asio::ip::address_v4::loopback(), 0});
  asio::co_spawn(context, echo_server(echo), asio::detached);
  // The token is empty because the bare server never looks at the headers. This side finishes
  // before the endpoint is started, so the two do not compete.
  const double bare = requests_per_second(echo.local_endpoint().port(), "", clients, requests);

  tansel::testing::TestFolder folder;
  tansel::mcp::McpState state;
  tansel::mcp::EndpointSettings settings;
  settings.ports.clear();
  // Blocking on the future is fine on the main thread, as it is not one of the workers that carry
  // the coroutine forward.
  auto info =
      asio::co_spawn(context,
                     tansel::mcp::mcp_start(state, context, std::make_unique<NoWindow>(),
                                            {folder / "mcp.json", folder / "mcp-token"}, settings),
                     asio::use_future)
          .get();
  if (!info) {
    std::fprintf(stderr, "mcp_request_bench: %s\n", info.error().display().c_str());
    return 1;
  }
  const double endpoint = requests_per_second(info->port, info->token, clients, requests);
  std::printf("bare Beast server: %.0f requests/s\n", bare);
  std::printf("assistant endpoint: %.0f requests/s\n", endpoint);
  std::printf("ratio endpoint/bare: %.2f\n", endpoint / bare);

  // Must finish before the context is stopped: the coroutine needs running workers, and without
  // them get() would wait for ever.
  asio::co_spawn(context, tansel::mcp::stop_mcp_server(state), asio::use_future).get();
  boost::system::error_code ignored;
  asio::post(context, [&] { echo.close(ignored); });
  work.reset();
  // Makes run() return even if idle connections still have reads pending, so the joins below come
  // to an end.
  context.stop();
  for (auto& worker : workers) worker.join();
  return 0;
}
