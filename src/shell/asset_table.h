// The front end's files, embedded brotli-compressed in the executable, looked up by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/app_error.h"

namespace tansel::shell {

struct EmbeddedAsset {
  const char* path;  // from the site root: "/index.html", "/assets/index-1a2b3c4d.js"
  const unsigned char* data;
  std::size_t size;      // compressed
  std::size_t raw_size;  // decompressed
};

// The table generated from the front end's build folder.
std::span<const EmbeddedAsset> embedded_assets();

// The Content-Type for a file by its extension (case-insensitive).
std::string_view content_type_for(std::string_view path);

// A bare brotli stream back to the file's bytes; `raw_size` is checked.
Result<std::string> decompress(std::span<const unsigned char> compressed, std::size_t raw_size);

class AssetTable {
 public:
  // Fails when the page "/index.html" is not among the files.
  static Result<AssetTable> build(std::span<const EmbeddedAsset> assets);

  const EmbeddedAsset* find(std::string_view path) const;
  std::size_t size() const { return by_path_.size(); }

 private:
  std::unordered_map<std::string_view, const EmbeddedAsset*> by_path_;
};

}  // namespace tansel::shell
