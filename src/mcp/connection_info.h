// What `mcp_start`, `mcp_info` and `mcp_regenerate_token` answer and the settings page shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tansel::mcp {

struct McpConnectionInfo {
  std::string url;  // http://127.0.0.1:<port>/mcp
  std::uint16_t port = 0;
  std::string token;
  std::array<std::string, 2> command;  // the executable, then --mcp

  bool operator==(const McpConnectionInfo&) const = default;
};

// The executable's path comes from the system at each call ("Tansel" when it cannot).
McpConnectionInfo build_mcp_connection_info(std::uint16_t port, std::string token);

// {"url":..,"port":..,"token":..,"command":[..,..]} in this order.
std::string serialize_connection_info(const McpConnectionInfo& info);

}  // namespace tansel::mcp
