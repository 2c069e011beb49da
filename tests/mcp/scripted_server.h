// A loopback HTTP server that plays a script: for each connection in turn it reads one request
// head and its body, writes the next reply byte for byte and closes the connection, or keeps it
// open for `hold` first.
#pragma once

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tansel::mcp {

class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> replies, std::chrono::milliseconds hold = {})
      : acceptor_(context_, {boost::asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this, replies = std::move(replies), hold] {
      for (const std::string& reply : replies) serve(reply, hold);
    });
  }
  explicit ScriptedServer(std::string reply, std::chrono::milliseconds hold = {})
      : ScriptedServer(std::vector<std::string>{std::move(reply)}, hold) {}
  ~ScriptedServer() { thread_.join(); }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // The requests received so far, each head and body as sent.
  std::vector<std::string> requests() const {
    const std::lock_guard lock(lock_);
    return requests_;
  }
  std::string received() const {
    const auto all = requests();
    return all.empty() ? std::string() : all.front();
  }

 private:
  void serve(const std::string& reply, std::chrono::milliseconds hold) {
    namespace asio = boost::asio;
    asio::ip::tcp::socket socket(context_);
    acceptor_.accept(socket);
    asio::streambuf buffer;
    boost::system::error_code error;
    asio::read_until(socket, buffer, "\r\n\r\n", error);
    std::string data(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    const auto length_at = data.find("Content-Length: ");
    const std::size_t length =
        length_at == std::string::npos ? 0 : std::stoul(data.substr(length_at + 16));
    const std::size_t head = data.find("\r\n\r\n") + 4;
    while (!error && data.size() < head + length) {
      char more[4096];
      const std::size_t n = socket.read_some(asio::buffer(more), error);
      data.append(more, n);
    }
    {
      const std::lock_guard lock(lock_);
      requests_.push_back(std::move(data));
    }
    if (!reply.empty()) asio::write(socket, asio::buffer(reply), error);
    std::this_thread::sleep_for(hold);
  }

  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
};

}  // namespace tansel::mcp
