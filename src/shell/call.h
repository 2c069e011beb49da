// One call of the page to the back end, as the window shell hands it to the dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::shell {

class AppHandle;

// How the scheme answers a call: a JSON value, raw bytes, or a failure with its text.
struct Reply {
  enum class Kind { Json, Raw, Failure, NotFound, Refused, BadCall };

  Reply() = default;
  Reply(Kind k, std::string b, std::string e = {})
      : kind(k), body(std::move(b)), error_kind(std::move(e)) {}

  Kind kind = Kind::Json;
  std::string body;  // compact JSON text, the bytes, or the failure's bare text
  // The failure's kind when an AppError made it: its variant's name in camel case.
  std::string error_kind;
};

// The response header that carries a failure's kind beside its display text, so that the page
// tells kinds apart without reading words.
inline constexpr std::string_view kErrorKindHeader = "Tansel-Error-Kind";

// An AppError's kind as the page receives it: "io", "zip", "json", "notABook", "tooNew",
// "unknownBook", "carryFailed", "badRequest", "export", "capture", "import".
std::string_view error_kind_name(AppError::Kind kind);

// The kind of a failed reply: the AppError's, else the window shell's own refusal
// ("unknownCommand", "notAllowed", "invalidArgs") or failure ("shell"); empty on success.
std::string_view reply_error_kind(const Reply& reply);

// Answers one call exactly once, from any thread; the answer is carried to the main loop, where
// `finish` runs. Copies share one call: the first answer wins, later ones are dropped. When the
// last copy goes without an answer, the call fails, so the page never waits forever.
class Resolver {
 public:
  using Finish = std::function<void(Reply)>;  // runs on the main loop

  explicit Resolver(Finish finish);

  void json(const nlohmann::json& value) const;
  void bytes(Bytes bytes) const;
  void fail(const AppError& error) const;
  // A failure in the window shell's own words (unknown command, refused caller, bad arguments).
  void reply(Reply reply) const;

  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Call {
  std::string name;
  // A JSON object of named arguments, or the raw request body.
  std::variant<nlohmann::json, Bytes> args;
  // Request headers, names in lower case (e.g. "book-id").
  std::map<std::string, std::string> headers;
  // The label of the calling window ("main").
  std::string window;
  // The application: its shared states and its events.
  AppHandle* app = nullptr;
  Resolver resolver;

  bool is_raw() const { return std::holds_alternative<Bytes>(args); }
  const nlohmann::json* json_args() const { return std::get_if<nlohmann::json>(&args); }
  const Bytes* raw_body() const { return std::get_if<Bytes>(&args); }
  const std::string* header(const std::string& lower_case_name) const;
};

// The program's commands: true when the entry took the call (it answers through the resolver,
// now or later), false to leave it to the window shell, which refuses it as unknown.
using CommandEntry = std::function<bool(Call&)>;

}  // namespace tansel::shell
