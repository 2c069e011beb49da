/*
 * Builds a Reply from JSON, raw bytes or an AppError and passes it through State::answer, where an
 * atomic flag lets one reply through to the main loop. Copies of a Resolver hold the same State,
 * so its destructor runs when the last copy goes and covers the unanswered case. The remaining
 * functions give failures their names and look up request headers.
 */
#include "shell/call.h"

#include <atomic>

#include "shell/main_loop.h"

namespace tansel::shell {

struct Resolver::State {
  explicit State(Finish f) : finish(std::move(f)) {}
  ~State() {
    if (!answered.exchange(true)) {
      post(Reply{Reply::Kind::Failure, "the command ended without an answer"});
    }
  }

  void answer(Reply reply) {
    // The exchange sets the flag and reads its old value in one step, so of two threads answering
    // together just one sees false and posts.
    if (answered.exchange(true)) return;
    post(std::move(reply));
  }

  void post(Reply reply) {
    // The task takes its own copy of finish, because this State may be gone before the main loop
    // runs it, as when the destructor posts.
    post_to_main_loop(
        [finish = finish, reply = std::move(reply)]() mutable { finish(std::move(reply)); });
  }

  Finish finish;
  std::atomic<bool> answered{false};
};

Resolver::Resolver(Finish finish) : state_(std::make_shared<State>(std::move(finish))) {}

void Resolver::json(const nlohmann::json& value) const {
  // Invalid UTF-8 becomes U+FFFD here; with the default handler dump would throw.
  state_->answer(Reply{Reply::Kind::Json,
                       value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

void Resolver::bytes(Bytes bytes) const {
  state_->answer(Reply{Reply::Kind::Raw, std::string(bytes.begin(), bytes.end())});
}

void Resolver::fail(const AppError& error) const {
  state_->answer(
      Reply{Reply::Kind::Failure, error.display(), std::string(error_kind_name(error.kind()))});
}

void Resolver::reply(Reply reply) const {
  state_->answer(std::move(reply));
}

bool Resolver::answered() const {
  return state_->answered.load();
}

std::string_view error_kind_name(AppError::Kind kind) {
  switch (kind) {
    case AppError::Kind::Io:
      return "io";
    case AppError::Kind::Zip:
      return "zip";
    case AppError::Kind::Json:
      return "json";
    case AppError::Kind::NotABook:
      return "notABook";
    case AppError::Kind::TooNew:
      return "tooNew";
    case AppError::Kind::UnknownBook:
      return "unknownBook";
    case AppError::Kind::CarryFailed:
      return "carryFailed";
    case AppError::Kind::BadRequest:
      return "badRequest";
    case AppError::Kind::Export:
      return "export";
    case AppError::Kind::Capture:
      return "capture";
    case AppError::Kind::Import:
      return "import";
  }
  return "shell";
}

std::string_view reply_error_kind(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::Json:
    case Reply::Kind::Raw:
      return {};
    case Reply::Kind::Failure:
      // A stored kind is returned as a view into reply, so it must not outlive it.
      return reply.error_kind.empty() ? std::string_view("shell") : reply.error_kind;
    case Reply::Kind::NotFound:
      return "unknownCommand";
    case Reply::Kind::Refused:
      return "notAllowed";
    case Reply::Kind::BadCall:
      return "invalidArgs";
  }
  return "shell";
}

const std::string* Call::header(const std::string& lower_case_name) const {
  const auto it = headers.find(lower_case_name);
  return it == headers.end() ? nullptr : &it->second;
}

}  // namespace tansel::shell
