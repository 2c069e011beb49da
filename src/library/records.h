// The manifest of a book, the library entry and the library index, with their JSON forms.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

namespace tansel::library {

// The format this program reads; a higher one is refused with TooNew.
inline constexpr std::uint32_t kKnownFormat = 1;

struct Manifest {
  std::uint32_t format = kKnownFormat;
  std::string id;
  std::string title;
  // Every other key, kept with its value exactly as received, ordered by key.
  std::map<std::string, nlohmann::json> other;

  bool operator==(const Manifest&) const = default;
};

struct Entry {
  std::string id;
  std::filesystem::path path;
  Manifest manifest;
  bool missing = false;
  bool too_new = false;

  bool operator==(const Entry&) const = default;
};

struct Index {
  std::uint32_t version = 1;
  std::vector<Entry> books;
};

// Pretty: two-space indentation, for files. Compact: no white space, for command answers.
enum class JsonStyle { Pretty, Compact };

Result<Manifest> parse_manifest(std::string_view text);
Result<Manifest> manifest_from_json(const nlohmann::json& value);
// The manifest as a JSON value for embedding in a larger answer; its key order is restored by
// the writers below.
std::string write_manifest(const Manifest& manifest, JsonStyle style);

Result<Entry> entry_from_json(const nlohmann::json& value);
// Fails with Json "path contains invalid UTF-8 characters" when the path is not Unicode text.
Result<std::string> write_entry(const Entry& entry, JsonStyle style);
Result<std::string> write_entries(const std::vector<Entry>& entries, JsonStyle style);

Result<Index> parse_index(std::string_view text);
Result<std::string> write_index(const Index& index, JsonStyle style);

}  // namespace tansel::library
