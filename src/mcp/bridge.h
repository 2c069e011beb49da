// `tansel --mcp`: JSON-RPC lines on standard input forwarded to the running program's
// endpoint, answered by the bridge itself while Tansel cannot be reached.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tansel::mcp {

inline constexpr std::chrono::milliseconds kBridgeTimeout{35000};

struct BridgeState {
  // Nothing when the data folder is not known: every line is then answered as closed.
  std::optional<std::filesystem::path> connection_file;
  std::optional<std::string> session_id;
  std::optional<std::string> protocol_version;
  bool prefers_french = false;
  std::chrono::milliseconds timeout = kBridgeTimeout;
};

// The answer line for one input line (without its line feed), or nothing to write; the
// diagnostics go to standard error.
std::optional<std::string> bridge_forward_line(BridgeState& state, std::string_view line);

// Reads lines from `in` until its end, a line that is not UTF-8 or a failed write to `out`.
void run_bridge(BridgeState state, std::FILE* in, std::FILE* out);

}  // namespace tansel::mcp
