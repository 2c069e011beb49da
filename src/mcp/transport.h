// The Streamable HTTP transport in stateless JSON mode: what it answers a request head and a
// request body before the handler serves the message. No sessions, no event streams.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mcp/jsonrpc.h"

namespace tansel::mcp {

inline constexpr std::size_t kMaxBodyBytes = 1048576;

// An answer of the transport itself, not of the handler.
struct PlainReply {
  unsigned status;
  std::string body;
  std::string_view content_type;  // empty: no Content-Type
  bool allow_post = false;        // the Allow header of a 405
};

// The first value of a request header by its name (any case), or nothing.
using HeaderLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

struct RequestHead {
  std::string_view method;
  std::string_view target;
  HeaderLookup header;
};

// Host, method, Accept and Content-Type, in this order: the first refusal, or nothing when the
// body is to be read.
std::optional<PlainReply> check_request_head(const RequestHead& head);

PlainReply body_too_large_reply();
PlainReply body_unreadable_reply(std::string_view why);

// The message of a body read whole: a refusal, an accepted notification, or the request that
// the handler serves.
std::variant<PlainReply, JsonRpcRequest> read_request_body(std::string_view body,
                                                           const HeaderLookup& header);

// The protocol revisions this endpoint speaks, oldest first.
bool is_supported_protocol_version(std::string_view version);
inline constexpr std::string_view kLatestHandshakeVersion = "2025-11-25";
inline constexpr std::string_view kLatestProtocolVersion = "2026-07-28";

}  // namespace tansel::mcp
