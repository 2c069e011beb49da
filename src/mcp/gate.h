// The request gate in front of the transport: the Origin, the bearer token and the path, and
// the JSON-RPC bodies of its three refusals.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tansel::mcp {

// The endpoint's token, shared by the running endpoint's record and every request; replaced
// only by a token renewal.
class SharedToken {
 public:
  explicit SharedToken(std::string token) : token_(std::move(token)) {}

  std::string copy() const;
  void replace(std::string token);
  // Whether `given` is the token: constant time for a given of the right length.
  bool matches(std::string_view given) const;

 private:
  mutable std::shared_mutex lock_;
  std::string token_;
};

// Only visible ASCII (space to tilde) and tabs.
bool is_printable_header(std::string_view value);

// "http://127.0.0.1:<port>" or "http://localhost:<port>", byte for byte.
bool is_allowed_origin(std::string_view origin, std::uint16_t port);

// The token of "<bearer in any case> <token>", trimmed; nothing for anything else.
std::optional<std::string_view> bearer_token(std::string_view authorization);

// The path of a request target without its query ("/" when empty); an absolute target gives
// the path after its authority.
std::string_view target_path(std::string_view target);

enum class Refusal { Origin, Token, Path };

struct RefusalReply {
  unsigned status;
  std::string_view body;
};

// {"error":{"code":-32000,"message":...},"id":null,"jsonrpc":"2.0"}
RefusalReply refusal_reply(Refusal refusal);

// The gate's verdict on a request head: nothing when it passes. `origin` and `authorization`
// are the first values of their headers, absent when the request has none.
std::optional<Refusal> judge_request(std::optional<std::string_view> origin,
                                     std::optional<std::string_view> authorization,
                                     std::string_view target, const SharedToken& token,
                                     std::uint16_t port);

}  // namespace tansel::mcp
