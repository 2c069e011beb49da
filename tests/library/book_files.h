// Real book files for the library tests: written with the archive writer, read back raw.
#pragma once

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/test_folder.h"
#include "library/book_archive.h"
#include "library/records.h"

namespace tansel::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

inline library::Manifest book_manifest(std::string id, std::string title,
                                       std::uint32_t format = 1) {
  library::Manifest manifest{format, std::move(id), std::move(title), {}};
  manifest.other["createdAt"] = "2025-01-01T09:00:00.000Z";
  manifest.other["updatedAt"] = "2025-03-01T10:00:00.120Z";
  manifest.other["foo"] = {{"kept", true}};
  return manifest;
}

struct ExtraEntry {
  std::string name;
  std::string data;
};

// A book file with the fixed entries and the given extra ones, in that order.
inline void write_book(const std::filesystem::path& path, const library::Manifest& manifest,
                       std::string_view snapshot = "snapshot",
                       const std::vector<ExtraEntry>& extra = {}) {
  const std::string manifest_text = library::write_manifest(manifest, library::JsonStyle::Pretty);
  std::vector<library::ArchiveEntry> entries = {
      {std::string(library::kMimetypeEntry), bytes_of(library::kMimetype), true},
      {std::string(library::kManifestEntry), bytes_of(manifest_text), false},
      {std::string(library::kSnapshotEntry), bytes_of(snapshot), true},
  };
  for (const ExtraEntry& entry : extra) entries.push_back({entry.name, bytes_of(entry.data), true});
  const auto written = library::write_archive_atomic(path, entries, std::nullopt);
  if (!written) throw std::runtime_error(written.error().display());
}

// The id that the file's manifest carries, or "" when it does not read as a book.
inline std::string file_id(const std::filesystem::path& path) {
  auto manifest = library::open_book_manifest(path);
  return manifest ? manifest->id : "";
}

}  // namespace tansel::testing
