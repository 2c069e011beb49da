/*
 * Derives each path in Dirs by joining a fixed name to the data folder, so a relative folder gives
 * relative paths.
 */
#include "app/dirs.h"

namespace tansel::app {

Dirs dirs_new(const std::filesystem::path& data_folder) {
  return Dirs{
      .journal = data_folder / "journal",
      .backups = data_folder / "backups",
      .trash = data_folder / "trash",
      .pending_imports = data_folder / "pending-imports",
      .mcp_json = data_folder / "mcp.json",
      .mcp_token = data_folder / "mcp-token",
      .identity_json = data_folder / "identity.json",
  };
}

}  // namespace tansel::app
