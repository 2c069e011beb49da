// The window shell's own commands and the ones the page is granted.
//
// On the channel a shell command is named "<area>_<command>" ("app_version", "window_minimize",
// "process_restart"), where the area is one of the shell's own: app, event, image, menu, path,
// resources, tray, webview, window, process, updater. Its capability key is
// "plugin:<area>|<command>". The commands and the keys granted are declared in
// src/shell/commands.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tansel::shell {

// The capability key of a shell command's channel name; nothing for the program's own commands.
std::optional<std::string> capability_key(std::string_view name);

// True when the window "main" is granted the shell command with this key.
bool is_granted(std::string_view key);

}  // namespace tansel::shell
