/*
 * Decides whether an HTTP request may reach the endpoint, and supplies the status and JSON body
 * for each refusal. A request is judged by its origin, then its token, then its path, and the
 * first failure settles the answer. The expected token sits behind a reader-writer lock, so it can
 * be replaced while requests are being judged.
 */
#include "mcp/gate.h"

#include <mutex>

#include "mcp/ascii.h"
#include "mcp/white_space.h"

namespace tansel::mcp {

namespace {

bool equals_origin(std::string_view origin, std::string_view prefix, const std::string& port) {
  return origin.size() == prefix.size() + port.size() && origin.starts_with(prefix) &&
         origin.substr(prefix.size()) == port;
}

}  // namespace

std::string_view target_path(std::string_view target) {
  target = target.substr(0, target.find('?'));
  if (const std::size_t scheme = target.find("://");
      !target.starts_with('/') && scheme != std::string_view::npos) {
    const std::size_t path = target.find('/', scheme + 3);
    target = path == std::string_view::npos ? std::string_view() : target.substr(path);
  }
  return target.empty() ? "/" : target;
}

std::string SharedToken::copy() const {
  const std::shared_lock lock(lock_);
  // Returned by value, since a view could outlast the lock and see the token being replaced.
  return token_;
}

void SharedToken::replace(std::string token) {
  const std::unique_lock lock(lock_);
  token_ = std::move(token);
}

bool SharedToken::matches(std::string_view given) const {
  const std::shared_lock lock(lock_);
  if (given.size() != token_.size()) return false;
  // Every byte is looked at, and the volatile sum keeps the compiler from stopping early.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    // Equal bytes XOR to 0, and OR keeps every bit once set, so one differing byte leaves the sum
    // non-zero to the end.
    difference = difference | static_cast<unsigned char>(given[i] ^ token_[i]);
  }
  return difference == 0;
}

bool is_printable_header(std::string_view value) {
  for (const char c : value) {
    // Bytes from 0x80 up are refused on every platform: as signed chars they are below 0x20, as
    // unsigned ones above 0x7E.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

bool is_allowed_origin(std::string_view origin, std::uint16_t port) {
  const std::string decimal = std::to_string(port);
  return equals_origin(origin, "http://127.0.0.1:", decimal) ||
         equals_origin(origin, "http://localhost:", decimal);
}

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  const std::size_t space = authorization.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  if (!equal_ignoring_case(authorization.substr(0, space), "bearer")) return std::nullopt;
  // The result is a view into the header, so it lasts no longer than the header's text. `Bearer
  // abc ` gives `abc`.
  return trim_white_space(authorization.substr(space + 1));
}

RefusalReply refusal_reply(Refusal refusal) {
  switch (refusal) {
    case Refusal::Origin:
      return {
          403,
          R"({"error":{"code":-32000,"message":"Forbidden: this Origin is not allowed"},"id":null,"jsonrpc":"2.0"})"};
    case Refusal::Token:
      return {
          401,
          R"({"error":{"code":-32000,"message":"Unauthorized: a valid token is required"},"id":null,"jsonrpc":"2.0"})"};
    case Refusal::Path:
      break;
  }
  // The path refusal breaks out of the switch to this answer.
  return {404, R"({"error":{"code":-32000,"message":"Not Found"},"id":null,"jsonrpc":"2.0"})"};
}

std::optional<Refusal> judge_request(std::optional<std::string_view> origin,
                                     std::optional<std::string_view> authorization,
                                     std::string_view target, const SharedToken& token,
                                     std::uint16_t port) {
  // A request without an Origin goes on to the token check; one that carries an Origin must name
  // this host and port.
  if (origin && (!is_printable_header(*origin) || !is_allowed_origin(*origin, port))) {
    return Refusal::Origin;
  }
  if (!authorization || !is_printable_header(*authorization)) return Refusal::Token;
  const auto given = bearer_token(*authorization);
  if (!given || !token.matches(*given)) return Refusal::Token;
  // Checked last, so a caller without the token gets 401 for every path and does not learn which
  // one exists.
  if (target_path(target) != "/mcp") return Refusal::Path;
  return std::nullopt;
}

}  // namespace tansel::mcp
