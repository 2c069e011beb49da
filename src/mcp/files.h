// The token file `mcp-token` and the connection file `mcp.json` in the data folder: the
// writer's secret, so both are private to the user from the moment they exist.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace tansel::mcp {

struct McpFile {
  std::uint16_t port = 0;
  std::string token;

  bool operator==(const McpFile&) const = default;
};

// Replaces `target` through "<name>.writing" beside it (created 0600, flushed, renamed over
// the target); on failure the sibling is removed and the target keeps its old content.
Result<void> write_private_file(const std::filesystem::path& target, std::string_view bytes);

// {"port":N,"token":"..."}: compact, port first, no line end.
std::string serialize_mcp_file(const McpFile& file);
Result<void> write_mcp_file(const std::filesystem::path& path, const McpFile& file);

// 32 random bytes as 64 lower-case hex digits, written to the token file.
Result<std::string> new_mcp_token(const std::filesystem::path& path);

// The file's token when it holds exactly 64 hex digits (trimmed of white space) and no one but
// the user can read it; otherwise a new token written in its place.
Result<std::string> read_mcp_token(const std::filesystem::path& path);

// The record of a connection file's text: an object (or a two-element array) with an integer
// port 0..65535 and a string token, each once; nothing for anything else.
std::optional<McpFile> parse_mcp_file(std::string_view text);
// Nothing when the file cannot be read or is not a connection file.
std::optional<McpFile> read_mcp_file(const std::filesystem::path& path);

}  // namespace tansel::mcp
