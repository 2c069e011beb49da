// The bridge's HTTP client: one POST to 127.0.0.1 on a connection of its own, the whole answer
// read until the endpoint closes, and the message taken out of an event stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"

namespace tansel::mcp {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
  std::uint16_t status = 0;
  HeaderList headers;  // trimmed, in the order received
  std::string body;    // decoded when it came chunked
};

// Every wait (connecting, each send, each receive) is bounded by `timeout`.
Result<HttpAnswer> http_post(std::uint16_t port, std::string_view path, const HeaderList& headers,
                             std::string_view body, std::chrono::milliseconds timeout);

// The request head as http_post sends it.
std::string request_head(std::uint16_t port, std::string_view path, const HeaderList& headers,
                         std::size_t body_length);

// The answer in `received`: "incomplete answer", "no status line" or "broken chunked body"
// when it cannot be read.
Result<HttpAnswer> parse_http_answer(std::string_view received);

// The body, or for an event stream the payload of its first non-empty data line.
std::string sse_first_data(const HttpAnswer& answer);

}  // namespace tansel::mcp
