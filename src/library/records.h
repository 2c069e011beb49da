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
// A value already parsed; duplicate keys can only be refused by parse_manifest.
Result<Manifest> manifest_from_json(const nlohmann::json& value);
// Keys in the written order: format, id, title, then the others in ascending order. Embed these
// values in larger answers to keep that order.
nlohmann::ordered_json manifest_to_json(const Manifest& manifest);
std::string write_manifest(const Manifest& manifest, JsonStyle style);

Result<Entry> entry_from_json(const nlohmann::json& value);
// Keys id, path, manifest, missing, tooNew. Fails with Json "path contains invalid UTF-8
// characters" when the path is not Unicode text.
Result<nlohmann::ordered_json> entry_to_json(const Entry& entry);
Result<nlohmann::ordered_json> entries_to_json(const std::vector<Entry>& entries);
Result<std::string> write_entry(const Entry& entry, JsonStyle style);
Result<std::string> write_entries(const std::vector<Entry>& entries, JsonStyle style);

Result<Index> parse_index(std::string_view text);
// `version` is always written as 1.
Result<std::string> write_index(const Index& index, JsonStyle style);

}  // namespace tansel::library
