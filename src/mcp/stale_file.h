// The connection file a previous run left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace tansel::mcp {

inline constexpr std::chrono::milliseconds kStaleConnectLimit{300};

// Whether something accepts a connection on 127.0.0.1:port within `limit` and is a
// listener of this user; the connection is closed at once, nothing is sent.
bool our_endpoint_answers(std::uint16_t port, std::chrono::milliseconds limit = kStaleConnectLimit);

// Removes mcp.json unless it reads and names a port on which our_endpoint_answers.
void remove_stale_mcp_file(const std::filesystem::path& mcp_json);

}  // namespace tansel::mcp
