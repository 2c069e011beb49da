/*
 * Gathers the address, token and launch command of the endpoint into one record and writes that
 * record as JSON.
 */
#include "mcp/connection_info.h"

#include <nlohmann/json.hpp>

#include "core/utf8.h"
#include "platform/process.h"

namespace tansel::mcp {

McpConnectionInfo build_mcp_connection_info(std::uint16_t port, std::string token) {
  const auto executable = platform::executable_path();
  std::string program = executable ? to_utf8_lossy(executable->string()) : "Tansel";
  return {"http://127.0.0.1:" + std::to_string(port) + "/mcp",
          port,
          std::move(token),
          {std::move(program), "--mcp"}};
}

std::string serialize_connection_info(const McpConnectionInfo& info) {
  // Joined by hand because the library's default object sorts its keys, which would put `command`
  // first; each string still goes through dump() for quoting and escaping.
  return "{\"url\":" + nlohmann::json(info.url).dump() + ",\"port\":" + std::to_string(info.port) +
         ",\"token\":" + nlohmann::json(info.token).dump() +
         ",\"command\":" + nlohmann::json(info.command).dump() + "}";
}

}  // namespace tansel::mcp
