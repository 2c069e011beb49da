// Test support for the document packages: the models they are made from, and what a written
// archive holds, read back with libzip.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_model.h"
#include "export/package_entry.h"

namespace tansel::exports::testing {

// A copy of the named entry's bytes (the package is often a temporary), or "<no entry>".
inline std::string entry_data(const Package& package, std::string_view name) {
  auto found = std::find_if(package.begin(), package.end(),
                            [&](const PackageEntry& entry) { return entry.name == name; });
  return found == package.end() ? "<no entry>" : found->data;
}

struct ZipRecord {
  std::string name;
  bool stored = false;  // written without compression
  std::string data;
};

// Every entry of the archive, in the order of its central directory.
std::vector<ZipRecord> read_zip(const std::filesystem::path& path);

struct NamedModel {
  std::string name;
  ExportModel model;
};

// The models every package writer is checked on: the fixture files (the front end's own
// models and the package edge cases) and a short novel in each language.
std::vector<NamedModel> package_models();

}  // namespace tansel::exports::testing
