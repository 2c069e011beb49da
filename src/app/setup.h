// The setup step: where the library and the data live, and the shared states.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "shell/app_handle.h"

namespace tansel::app {

struct Places {
  std::filesystem::path library_root;  // <Documents>/Tansel
  std::filesystem::path data_folder;   // <user data>/com.tansel.desktop
  std::filesystem::path index_path;    // <data folder>/library.json
};

// The library root is <documents>/Tansel, else <profile>/Documents/Tansel; the data folder is
// the user data folder joined with the application identifier. Fails naming the missing folder.
tl::expected<Places, std::string> find_places(
    const std::optional<std::filesystem::path>& documents,
    const std::optional<std::filesystem::path>& profile,
    const std::optional<std::filesystem::path>& user_data);

// The places from the system's known folders.
tl::expected<Places, std::string> system_places();

// Runs once on the main loop when the window exists: registers Dirs, PreviewState, McpState,
// IdentityState, LibraryState and PendingOpen (with every argument after the program's path
// sorted into it), in this order, and starts the watcher.
tl::expected<void, std::string> setup_app(shell::AppHandle& app,
                                          const std::vector<std::string>& arguments);

}  // namespace tansel::app
