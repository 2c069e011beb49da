/*
 * Gives the import commands their error wording, their path texts and one shared set of limits for
 * pending imports.
 */
#include "import/commands.h"

#include "core/utf8.h"

namespace tansel::imports {

AppError import_stopped(std::string what) {
  return AppError::bad_request("the import stopped: " + what);
}

std::vector<std::string> manuscript_texts(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const auto& path : paths) texts.push_back(to_utf8_lossy(path.string()));
  return texts;
}

Result<void> import_pending_save(const std::filesystem::path& folder, ByteView body) {
  return save_pending_import(folder, body, kPendingLimits);
}

// Listing applies only the `meta` part of the limits that saving receives whole.
PendingMetas import_pending_list(const std::filesystem::path& folder) {
  return list_pending_imports(folder, kPendingLimits.meta);
}

}  // namespace tansel::imports
