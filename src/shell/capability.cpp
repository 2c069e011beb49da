/*
 * Maps a command's channel name to its capability key and looks such a key up among the granted
 * ones.
 */
#include "shell/capability.h"

#include <algorithm>
#include <array>

#include "shell/commands/shell_commands.h"

namespace tansel::shell {

namespace {

constexpr std::array<std::string_view, 12> kAreas{"app",     "clipboard", "event",     "image",
                                                  "menu",    "path",      "resources", "tray",
                                                  "webview", "window",    "process",   "updater"};

}  // namespace

std::optional<std::string> capability_key(std::string_view name) {
  // Only the first underscore splits: "window_start_dragging" becomes
  // "plugin:window|start_dragging".
  const auto split = name.find('_');
  if (split == std::string_view::npos) return std::nullopt;
  const auto area = name.substr(0, split);
  if (std::find(kAreas.begin(), kAreas.end(), area) == kAreas.end()) return std::nullopt;
  return "plugin:" + std::string(area) + "|" + std::string(name.substr(split + 1));
}

bool is_granted(std::string_view key) {
  // Binary search needs kGrantedCapabilities sorted in ascending order; an entry out of place
  // could be missed and its command refused.
  return std::binary_search(kGrantedCapabilities.begin(), kGrantedCapabilities.end(), key);
}

}  // namespace tansel::shell
