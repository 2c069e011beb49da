// The application's configuration, compiled into the program.
#pragma once

#include <span>
#include <string_view>

#include "shell/shell.h"

namespace tansel::app {

inline constexpr std::string_view kProductName = "Tansel";
inline constexpr std::string_view kVersion = "0.3.3";
inline constexpr std::string_view kIdentifier = "com.tansel.desktop";

shell::ShellConfig shell_config();

// The configuration and the asset table of the given embedded files; fails when the front end
// is incomplete (no page).
Result<shell::AppContext> build_context(std::span<const shell::EmbeddedAsset> assets);

}  // namespace tansel::app
