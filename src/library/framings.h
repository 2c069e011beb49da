// The byte layouts of the raw request bodies (P: manifest message, F: save message, L: name
// message). Every length and count is a u32, little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "library/records.h"

namespace tansel::library {

inline constexpr std::size_t kMaxSaveEntries = 256;

using ByteView = std::span<const std::uint8_t>;

// The parsed results are views into the body, which must outlive them.
struct ManifestMessage {
  Manifest manifest;
  ByteView snapshot;
};

struct SaveMessage {
  Manifest manifest;
  ByteView snapshot;
  std::vector<std::pair<std::string_view, ByteView>> entries;
};

struct NameMessage {
  std::string_view name;
  ByteView file;
};

// The refusal of a command that expects a raw body but was called with JSON arguments.
AppError expected_raw_bytes();

Result<ManifestMessage> parse_manifest_message(ByteView body);
Result<SaveMessage> parse_save_message(ByteView body);
Result<NameMessage> parse_name_message(ByteView body);

}  // namespace tansel::library
