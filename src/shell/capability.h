// The window shell's own commands that the page may call ("plugin:<area>|<command>").
#pragma once

#include <string_view>

namespace tansel::shell {

inline constexpr std::string_view kShellCommandPrefix = "plugin:";

bool is_shell_command(std::string_view name);

// True when the window "main" is granted the shell command `key`.
bool is_granted(std::string_view key);

}  // namespace tansel::shell
