// The relay of tool requests to the window: each request is numbered, waits in a registry for
// the front end's `mcp_respond`, and ends with its answer, a time-out or the endpoint's stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <variant>

#include "mcp/async_wait.h"

namespace tansel::mcp {

// The relay's way to the window "main".
class McpUi {
 public:
  virtual ~McpUi() = default;
  // Sends `mcp://request` with the compact payload of serialize_request_event; an error text
  // when the window shell refused it.
  virtual std::optional<std::string> emit_mcp_request(const std::string& payload) = 0;
  // Sends `mcp://client`; the outcome is not looked at.
  virtual void emit_mcp_client(const std::string& name) = 0;
};

enum class RequestKind { List, Call };

struct McpRequestEvent {
  std::uint64_t id;
  RequestKind kind;
  std::optional<std::string> name;
  std::optional<nlohmann::json> arguments;
  std::string client;
};

// The compact payload {id, kind, name?, arguments?, client}, keys in this order.
std::string serialize_request_event(const McpRequestEvent& event);

struct NoAnswer {};
struct Stopped {};
struct Failed {
  std::string text;
};
using WebviewRequestError = std::variant<NoAnswer, Stopped, Failed>;

// "Tansel did not answer", "Tansel stopped the assistant connection", "Tansel could not
// answer: …".
std::string display_text(const WebviewRequestError& error);

// Request numbers come from one counter for the whole process, so an answer meant for a
// request of an earlier endpoint never reaches one of a later endpoint.
std::uint64_t next_request_number();

class McpRelay {
 public:
  McpRelay(std::unique_ptr<McpUi> ui, std::chrono::milliseconds answer_timeout)
      : ui_(std::move(ui)), answer_timeout_(answer_timeout) {}

  McpUi& ui() { return *ui_; }

  // Sends the request to the window and waits for its answer.
  asio::awaitable<tl::expected<nlohmann::json, WebviewRequestError>> ask_webview(
      RequestKind kind, std::optional<std::string> name, std::optional<nlohmann::json> arguments,
      std::string client);

  // Hands the answer to the request waiting under `id`, if one does.
  void resolve(std::uint64_t id, nlohmann::json result);
  // Refuses every later request and ends every waiting one with Stopped.
  void close();

  struct Slot;

 private:
  std::unique_ptr<McpUi> ui_;
  std::chrono::milliseconds answer_timeout_;
  std::mutex lock_;
  bool closed_ = false;
  std::map<std::uint64_t, std::shared_ptr<Slot>> waiting_;
};

}  // namespace tansel::mcp
