/*
 * Carries a tool request to the window and suspends the caller until its outcome is known.
 * ask_webview registers a slot under the request's number, emits the event and waits; resolve,
 * close or the timer finishes the slot, and the first of them wins. `lock_` guards the registry
 * and the closed flag, and each slot has a lock of its own; where both are held, `lock_` is taken
 * first.
 */
#include "mcp/relay.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace tansel::mcp {

namespace {

std::atomic<std::uint64_t> request_counter{1};

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// One request's reply: a value, or the news that none will come; set once.
struct McpRelay::Slot {
  std::mutex lock;
  bool done = false;
  bool timed_out = false;
  std::optional<nlohmann::json> value;
  AsyncEvent ready;

  // Later calls change nothing. The event is set after the fields are written, so the woken waiter
  // can read them without the lock.
  void finish(std::optional<nlohmann::json> answer, bool by_timeout = false) {
    {
      const std::lock_guard guard(lock);
      if (done) return;
      done = true;
      timed_out = by_timeout;
      value = std::move(answer);
    }
    ready.set();
  }
};

std::uint64_t next_request_number() {
  return request_counter.fetch_add(1);
}

// Built by hand because a json object would sort its keys; strings still go through `dump` for
// quoting. A list request numbered 7 from "a" gives {"id":7,"kind":"list","client":"a"}.
std::string serialize_request_event(const McpRequestEvent& event) {
  std::string out = "{\"id\":" + std::to_string(event.id) + ",\"kind\":\"" +
                    (event.kind == RequestKind::List ? "list" : "call") + "\"";
  if (event.name) out += ",\"name\":" + nlohmann::json(*event.name).dump();
  if (event.arguments) out += ",\"arguments\":" + event.arguments->dump();
  out += ",\"client\":" + nlohmann::json(event.client).dump() + "}";
  return out;
}

std::string display_text(const WebviewRequestError& error) {
  return std::visit(
      Overloaded{
          [](const NoAnswer&) { return std::string("Tansel did not answer"); },
          [](const Stopped&) { return std::string("Tansel stopped the assistant connection"); },
          [](const Failed& failed) { return "Tansel could not answer: " + failed.text; },
      },
      error);
}

asio::awaitable<tl::expected<nlohmann::json, WebviewRequestError>> McpRelay::ask_webview(
    RequestKind kind, std::optional<std::string> name, std::optional<nlohmann::json> arguments,
    std::string client) {
  using Answer = tl::expected<nlohmann::json, WebviewRequestError>;
  const std::uint64_t id = next_request_number();
  auto slot = std::make_shared<Slot>();
  {
    // The check and the registration share one lock, or close could run between them and leave a
    // slot that only the time-out ends.
    const std::lock_guard guard(lock_);
    if (closed_) co_return Answer(tl::unexpect, Stopped{});
    // Registered before the event goes out, since the answer may arrive before the emit returns.
    waiting_.emplace(id, slot);
  }
  const McpRequestEvent event{id, kind, std::move(name), std::move(arguments), std::move(client)};
  if (auto refused = ui_->emit_mcp_request(serialize_request_event(event))) {
    const std::lock_guard guard(lock_);
    waiting_.erase(id);
    co_return Answer(tl::unexpect, Failed{*refused});
  }
  // The time-out finishes the slot without a value unless an answer came first.
  asio::steady_timer timer(co_await asio::this_coro::executor, answer_timeout_);
  // The handler shares ownership of the slot, as it may run after this coroutine is gone.
  // Cancelling gives it an error, which it ignores.
  timer.async_wait([slot](boost::system::error_code error) {
    if (!error) slot->finish(std::nullopt, true);
  });
  co_await slot->ready.wait();
  timer.cancel();
  {
    // After a time-out this removes the entry, so a late answer finds nobody; after resolve or
    // close it is already gone.
    const std::lock_guard guard(lock_);
    waiting_.erase(id);
  }
  if (slot->value) co_return std::move(*slot->value);
  if (slot->timed_out) co_return Answer(tl::unexpect, NoAnswer{});
  // Neither a value nor a time-out leaves only close.
  co_return Answer(tl::unexpect, Stopped{});
}

void McpRelay::resolve(std::uint64_t id, nlohmann::json result) {
  const std::lock_guard guard(lock_);
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  // Keeps the slot alive once its registry entry is erased.
  const std::shared_ptr<Slot> slot = found->second;
  waiting_.erase(found);
  slot->finish(std::move(result));
}

void McpRelay::close() {
  std::map<std::uint64_t, std::shared_ptr<Slot>> ended;
  {
    const std::lock_guard guard(lock_);
    closed_ = true;
    // Emptying the registry in one step lets the slots be finished without holding `lock_`.
    ended.swap(waiting_);
  }
  for (auto& [id, slot] : ended) slot->finish(std::nullopt);
}

}  // namespace tansel::mcp
