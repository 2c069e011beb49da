// The installation's identity record (identity.json): its id, the ids it counts as its own, the
// ids refused, and the names noted for ids. The back end owns the file; every identity command
// reads it again, under IdentityState, and replaces it atomically.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

namespace tansel::identity {

struct Identity {
  std::string id;
  std::vector<std::string> mine;
  std::vector<std::string> refused;
  // Ordered by key in byte order, as the file and the answers write it.
  std::map<std::string, std::string> names;

  bool operator==(const Identity&) const = default;
};

// 1 to 64 bytes, each an ASCII letter, digit or "-".
bool is_installation_id(std::string_view id);

// Trimmed of Unicode white space at both ends, then cut to its first 200 code points.
std::string clean_name(std::string_view name);

// 16 random bytes as 32 lower-case hex digits; `mine` holds the id alone.
Result<Identity> new_identity();

// The record as the file holds it after repair and normalisation; creates the file when it is
// missing, copies a damaged one aside to identity.json.damaged and rewrites a record that
// normalisation changed. A normalised file is never written.
Result<Identity> load_identity(const std::filesystem::path& path);

// Pretty JSON, atomically; the folders above the file are made first.
Result<void> save_identity(const std::filesystem::path& path, const Identity& identity);

// The file's text: two-space pretty JSON with no final newline.
std::string identity_file_text(const Identity& identity);

// The answer of the identity commands: compact JSON.
std::string identity_to_json(const Identity& identity);

}  // namespace tansel::identity
