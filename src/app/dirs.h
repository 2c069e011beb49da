// The paths below the application's data folder.
#pragma once

#include <filesystem>

namespace tansel::app {

struct Dirs {
  std::filesystem::path journal;
  std::filesystem::path backups;
  std::filesystem::path trash;
  std::filesystem::path pending_imports;
  std::filesystem::path mcp_json;
  std::filesystem::path mcp_token;
  std::filesystem::path identity_json;

  bool operator==(const Dirs&) const = default;
};

// Only joins paths; nothing is created on disk.
Dirs dirs_new(const std::filesystem::path& data_folder);

}  // namespace tansel::app
