// What the import commands add to the reading and the pending-import files: the failure of a
// reading job, the launch paths as texts, and the limits the pending-import commands apply.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "import/imported_document.h"
#include "import/pending.h"

namespace tansel::imports {

// The metas of `import_pending_list`, each written back with its keys in ascending order.
using PendingMetas = std::vector<nlohmann::json>;

// BadRequest "the import stopped: {what}", for a reading job that failed on the pool.
AppError import_stopped(std::string what);

// The manuscripts named at launch as texts, in their order; what a path holds that text
// cannot is replaced by U+FFFD.
std::vector<std::string> manuscript_texts(const std::vector<std::filesystem::path>& paths);

Result<void> import_pending_save(const std::filesystem::path& folder, ByteView body);
PendingMetas import_pending_list(const std::filesystem::path& folder);

}  // namespace tansel::imports
