/*
 * Answers a request before any handler sees it, in two steps. check_request_head works on the head
 * alone and returns the first refusal, or nothing when the body may be read. read_request_body
 * then parses the body and yields either a finished reply or the JSON-RPC request to serve. The
 * small helpers return views into the header text and copy nothing, so that text must outlive the
 * call. No state is kept between requests.
 */
#include "mcp/transport.h"

#include <array>

#include "mcp/ascii.h"
#include "mcp/gate.h"

namespace tansel::mcp {

namespace {

// PlainReply holds its content type as a view, so these values need static storage.
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kJson = "application/json";
constexpr std::array<std::string_view, 5> kProtocolVersions{
    "2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", "2026-07-28"};

// Strips spaces and tabs only; other control characters stay and make the later comparison fail.
std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The media type of a header value's item, without its parameters.
std::string_view media_type(std::string_view item) {
  return trim_ascii(item.substr(0, item.find(';')));
}

bool accepts(std::string_view accept, std::string_view type) {
  while (true) {
    const std::size_t comma = accept.find(',');
    if (equal_ignoring_case(media_type(accept.substr(0, comma)), type)) return true;
    if (comma == std::string_view::npos) return false;
    accept.remove_prefix(comma + 1);
  }
}

bool is_port(std::string_view digits) {
  // Five digits at most keep the value at or below 99999, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

bool is_host_name(std::string_view host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

// The host of "host[:port]" or "[v6][:port]", or nothing when the value is no host and port.
std::optional<std::string_view> host_of(std::string_view value) {
  std::string_view host;
  std::string_view rest;
  if (value.starts_with('[')) {
    const std::size_t close = value.find(']');
    // A `close` of 1 is "[]", an empty address.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    // For "[::1]:8080" `close` is 4, the host is "::1" without its brackets and the rest is
    // ":8080".
    host = value.substr(1, close - 1);
    rest = value.substr(close + 1);
    for (const char c : host) {
      const bool hex = (c >= '0' && c <= '9') || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f');
      if (!hex && c != ':' && c != '.') return std::nullopt;
    }
  } else {
    // An IPv6 address without brackets, such as "::1", splits at its first colon, leaves an empty
    // host and is refused.
    const std::size_t colon = value.find(':');
    host = value.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
    if (!is_host_name(host)) return std::nullopt;
  }
  // A colon needs a port after it: "localhost:" fails because is_port refuses an empty string, and
  // "[::1]x" fails for want of the colon.
  if (!rest.empty() && (!rest.starts_with(':') || !is_port(rest.substr(1)))) return std::nullopt;
  return host;
}

// The authority of an absolute request target ("http://host:port/path").
std::optional<std::string_view> target_authority(std::string_view target) {
  const std::size_t scheme = target.find("://");
  // A target that starts with "/" is a plain path, even if "://" turns up later in its query.
  if (target.starts_with('/') || scheme == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(scheme + 3);
  return rest.substr(0, rest.find_first_of("/?"));
}

PlainReply plain(unsigned status, std::string body) {
  return {status, std::move(body), kPlainText};
}

// Here an empty result means the host is allowed. A Host header wins over the authority in the
// target, which is read only when the header is absent. A value that cannot be parsed gets 400, a
// well-formed host outside the list 403.
std::optional<PlainReply> check_host(const RequestHead& head) {
  std::optional<std::string_view> value = head.header("host");
  if (!value) value = target_authority(head.target);
  if (!value) return plain(400, "Bad Request: missing Host header");
  if (!is_printable_header(*value)) return plain(400, "Bad Request: Invalid Host header encoding");
  const auto host = host_of(trim_ascii(*value));
  if (!host) return plain(400, "Bad Request: Invalid Host header");
  // Compared as text, without the port; "::1" stands bare because host_of has removed the
  // brackets.
  for (const std::string_view allowed : {"localhost", "127.0.0.1", "::1"}) {
    if (equal_ignoring_case(*host, allowed)) return std::nullopt;
  }
  return plain(403, "Forbidden: Host header is not allowed");
}

}  // namespace

bool is_supported_protocol_version(std::string_view version) {
  for (const std::string_view known : kProtocolVersions) {
    if (version == known) return true;
  }
  return false;
}

std::optional<PlainReply> check_request_head(const RequestHead& head) {
  // The host goes first, so a request for a foreign host gets that refusal whatever its method or
  // other headers are.
  if (auto refused = check_host(head)) return refused;
  // The gate let through only the two exact origins that the transport allows too.
  if (head.method != "POST") return PlainReply{405, "Method Not Allowed", {}, true};
  // A missing Accept header becomes an empty string, which names neither type and ends in 406.
  const std::string_view accept = head.header("accept").value_or("");
  if (!accepts(accept, "application/json") || !accepts(accept, "text/event-stream")) {
    return plain(406,
                 "Not Acceptable: Client must accept both application/json and text/event-stream");
  }
  // Parameters are dropped first, so "application/json; charset=utf-8" passes.
  if (!equal_ignoring_case(media_type(head.header("content-type").value_or("")), kJson)) {
    return plain(415, "Unsupported Media Type: Content-Type must be application/json");
  }
  return std::nullopt;
}

PlainReply body_too_large_reply() {
  return plain(
      413, "Payload Too Large: request body exceeds " + std::to_string(kMaxBodyBytes) + " bytes");
}

PlainReply body_unreadable_reply(std::string_view why) {
  return plain(500, "Failed to read request body: " + std::string(why));
}

std::variant<PlainReply, JsonRpcRequest> read_request_body(std::string_view body,
                                                           const HeaderLookup& header) {
  // The body is parsed before the version header is looked at, so a broken body gets 415 even when
  // the version is wrong too.
  auto message = read_jsonrpc_message(body);
  if (!message) return plain(415, "fail to deserialize request body " + message.error());
  // A request without this header passes; only a value that is present must be a known version.
  if (const auto version = header("mcp-protocol-version")) {
    // Checked before the next refusal repeats the value in its text.
    if (!is_printable_header(*version)) {
      return plain(400, "Bad Request: Invalid MCP-Protocol-Version header encoding");
    }
    if (!is_supported_protocol_version(*version)) {
      return plain(400, "Bad Request: Unsupported MCP-Protocol-Version: " + std::string(*version));
    }
  }
  // A notification has no answer to wait for: 202 with an empty body and no Content-Type.
  if (std::holds_alternative<JsonRpcNotification>(*message)) return PlainReply{202, "", {}};
  if (std::holds_alternative<JsonRpcResponse>(*message)) {
    const JsonRpcAnswer refused = tl::unexpected(
        JsonRpcError{kInvalidRequest, "stateless server does not accept JSON-RPC responses"});
    // The refusal is itself a JSON-RPC error, with a null id since it answers no request.
    return PlainReply{400, jsonrpc_response(nullptr, refused).dump(), kJson};
  }
  return std::get<JsonRpcRequest>(std::move(*message));
}

}  // namespace tansel::mcp
