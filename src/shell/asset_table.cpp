/*
 * Indexes embedded files by path, picks a content type from a file name and unpacks brotli data.
 * The table stores pointers to the entries and leaves their data compressed; an entry's data and
 * two sizes are what decompress needs.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tansel::shell {

namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kTypes{
    TypeByExtension{"html", "text/html; charset=utf-8"},
    TypeByExtension{"js", "text/javascript; charset=utf-8"},
    TypeByExtension{"mjs", "text/javascript; charset=utf-8"},
    TypeByExtension{"css", "text/css; charset=utf-8"},
    TypeByExtension{"json", "application/json"},
    TypeByExtension{"map", "application/json"},
    TypeByExtension{"wasm", "application/wasm"},
    TypeByExtension{"png", "image/png"},
    TypeByExtension{"jpg", "image/jpeg"},
    TypeByExtension{"jpeg", "image/jpeg"},
    TypeByExtension{"gif", "image/gif"},
    TypeByExtension{"webp", "image/webp"},
    TypeByExtension{"svg", "image/svg+xml"},
    TypeByExtension{"ico", "image/x-icon"},
    TypeByExtension{"woff2", "font/woff2"},
    TypeByExtension{"woff", "font/woff"},
    TypeByExtension{"ttf", "font/ttf"},
    TypeByExtension{"otf", "font/otf"},
    TypeByExtension{"txt", "text/plain; charset=utf-8"},
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so "js" does not match "json". The casts matter
  // because tolower is undefined for negative char values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // Only the last path segment counts, and a leading dot starts no extension: "/a.b/readme" and
  // "/.html" both get the default type, while "/x.min.JS" gets the type of "js".
  if (dot != std::string_view::npos && dot > 0) {
    const auto extension = name.substr(dot + 1);
    for (const auto& entry : kTypes) {
      if (equal_ignoring_case(entry.extension, extension)) return entry.type;
    }
  }
  return "application/octet-stream";
}

Result<std::string> decompress(std::span<const unsigned char> compressed, std::size_t raw_size) {
  std::string out(raw_size, '\0');
  // Passed in as the buffer's capacity and set to the bytes written. A longer result fails in the
  // decoder, a shorter one is caught by the comparison with `raw_size`.
  std::size_t size = raw_size;
  const auto status = BrotliDecoderDecompress(compressed.size(), compressed.data(), &size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != raw_size) {
    return fail(AppError::io("an embedded file does not decompress"));
  }
  return out;
}

Result<AssetTable> AssetTable::build(std::span<const EmbeddedAsset> assets) {
  AssetTable table;
  for (const auto& asset : assets) {
    // Keys view `asset.path` and values point into `assets`, so both must outlive the table.
    // Entries without data are skipped, and the first of two equal paths is kept.
    if (asset.data != nullptr) table.by_path_.emplace(asset.path, &asset);
  }
  if (table.find("/index.html") == nullptr) {
    return fail(AppError::io("the embedded front end has no /index.html"));
  }
  return table;
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  // The match is exact, case included.
  const auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : it->second;
}

}  // namespace tansel::shell
