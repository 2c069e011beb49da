// A running endpoint on loopback for the tests: its own runtime threads, a temporary data
// folder, and a window stand-in that records the events and can answer them.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/use_future.hpp>
#include <condition_variable>
#include <deque>
#include <thread>

#include "core/test_folder.h"
#include "mcp/endpoint.h"
#include "mcp/loopback_client.h"

namespace tansel::mcp {

// Gives a test a live endpoint to talk to and a view of the events it sends to its window. Four
// threads run the io_context; the test thread hands coroutines to it through run() and blocks for
// the result. start() gives the endpoint a RecordingUi that shares its Log with the fixture, so
// payloads recorded during a call can be taken out by next_request_text() under the Log's lock.
// post(), call() and rpc() build requests as raw text, so a test can alter any byte. The
// destructor stops the endpoint while the threads still run.
class RecordingUi final : public McpUi {
 public:
  struct Log {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> requests;  // the payloads as sent
    std::vector<std::string> clients;
    std::optional<std::string> refusal;
  };
  explicit RecordingUi(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  std::optional<std::string> emit_mcp_request(const std::string& payload) override {
    const std::lock_guard guard(log_->lock);
    // A set refusal is handed back and the payload is not recorded, so a waiting
    // next_request_text() is not woken.
    if (log_->refusal) return log_->refusal;
    log_->requests.push_back(payload);
    log_->changed.notify_all();
    return std::nullopt;
  }
  void emit_mcp_client(const std::string& name) override {
    const std::lock_guard guard(log_->lock);
    log_->clients.push_back(name);
  }

 private:
  std::shared_ptr<Log> log_;
};

class EndpointTest : public ::testing::Test {
 protected:
  EndpointTest() : work_(asio::make_work_guard(context_)) {
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { context_.run(); });
  }
  // The order matters: stopping the endpoint is itself a coroutine and needs the running threads.
  // Only then may the guard and the context let the workers return, and they must be joined before
  // their vector goes, since destroying a joinable std::thread ends the process.
  ~EndpointTest() override {
    run(stop_mcp_server(state_));
    work_.reset();
    context_.stop();
    for (auto& thread : threads_) thread.join();
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    // Blocks until the coroutine ends, and get() rethrows what it threw, so call this from the
    // test thread and not from one of the context's workers.
    return asio::co_spawn(context_, std::move(task), asio::use_future).get();
  }
  void run(asio::awaitable<void> task) {
    asio::co_spawn(context_, std::move(task), asio::use_future).get();
  }

  EndpointPaths paths() const { return {folder_ / "mcp.json", folder_ / "mcp-token"}; }

  Result<McpConnectionInfo> start(EndpointSettings settings = free_port_settings()) {
    return run(mcp_start(state_, context_, std::make_unique<RecordingUi>(ui_), paths(), settings));
  }
  McpConnectionInfo started(EndpointSettings settings = free_port_settings()) {
    auto info = start(std::move(settings));
    if (!info) throw std::runtime_error(info.error().display());
    return *info;
  }

  // No preferred port at all: the system chooses, so parallel test runs never collide.
  static EndpointSettings free_port_settings() {
    EndpointSettings settings;
    settings.ports.clear();
    return settings;
  }

  // The next request event the window received, as sent.
  std::string next_request_text() {
    std::unique_lock lock(ui_->lock);
    // The predicate is checked before the first wait, so an event that came earlier is not missed.
    if (!ui_->changed.wait_for(lock, std::chrono::seconds(10),
                               [&] { return !ui_->requests.empty(); })) {
      throw std::runtime_error("no mcp://request");
    }
    std::string payload = ui_->requests.front();
    ui_->requests.pop_front();
    return payload;
  }
  nlohmann::json next_request() { return nlohmann::json::parse(next_request_text()); }

  void respond(std::uint64_t id, nlohmann::json result) {
    run(mcp_respond(state_, id, std::move(result)));
  }

  // Each header line in extra must end with its own CRLF, because Content-Length follows it
  // directly.
  static std::string post(std::uint16_t port, const std::string& token, const std::string& body,
                          const std::string& extra = "") {
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAuthorization: Bearer " + token +
           "\r\nAccept: application/json, text/event-stream\r\nContent-Type: application/json\r\n" +
           extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  static std::string call(const std::string& method, const nlohmann::json& params = nullptr,
                          int id = 1) {
    nlohmann::json message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    // Null params leave the member out instead of sending "params":null.
    if (!params.is_null()) message["params"] = params;
    return message.dump();
  }
  // The JSON-RPC answer of one request on a new connection.
  nlohmann::json rpc(const McpConnectionInfo& info, const std::string& body) {
    const auto reply = testing::exchange_once(info.port, post(info.port, info.token, body));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    return nlohmann::json::parse(reply.body);
  }

  testing::TestFolder folder_;
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
  McpState state_;
  std::shared_ptr<RecordingUi::Log> ui_ = std::make_shared<RecordingUi::Log>();
};

}  // namespace tansel::mcp
