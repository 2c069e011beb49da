// The pending-import files: one per unfinished import review, `<id>.pending`, holding the raw
// body of its last save (the meta's length and JSON, the read part's length and JSON, then the
// snapshot). Only the frame, the sizes and the meta's id are checked; the rest is the front
// end's and is stored and answered back byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::imports {

using ByteView = std::span<const std::uint8_t>;

struct PendingLimits {
  std::uint64_t meta;
  std::uint64_t read;
  std::uint64_t snapshot;
};

// The limits of the commands; a part may be exactly as long as its maximum.
inline constexpr PendingLimits kPendingLimits{1'048'576, 67'108'864, 134'217'728};

struct PrefixedPart {
  ByteView part;
  ByteView rest;  // the bytes after the part
};

// The part after its u32 length, or BadRequest "pending import: the {name} is missing", "… is
// too large ({length} bytes, at most {max})" or "… is longer than the message", tested in this
// order.
Result<PrefixedPart> read_length_prefixed_part(ByteView bytes, std::string_view name,
                                               std::uint64_t max);

// The meta parsed (one JSON value, white space around it) with a text `id` that passes the id
// check; else Json, BadRequest "pending import: the meta has no id" or "invalid id {id}".
Result<nlohmann::json> pending_meta_id(ByteView meta);

// Checks the body and writes it unchanged to `<id>.pending` in `folder` (made when missing),
// atomically; nothing is written unless every test passes.
Result<void> save_pending_import(const std::filesystem::path& folder, ByteView body,
                                 const PendingLimits& limits);

// The file's bytes; BadRequest "no pending import {id}" when there is none.
Result<Bytes> load_pending_import(const std::filesystem::path& folder, std::string_view id);

// Removes the file; one that does not exist counts as removed.
Result<void> drop_pending_import(const std::filesystem::path& folder, std::string_view id);

// The meta of one listed file, read without the rest of it; nothing for a file to leave out:
// its extension is not exactly "pending", it cannot be opened or read, its meta is longer
// than `max_meta` or fails `pending_meta_id`.
std::optional<nlohmann::json> read_pending_meta(const std::filesystem::path& path,
                                                std::uint64_t max_meta);

// The metas of the folder's files in listing order; a folder that cannot be listed has none.
std::vector<nlohmann::json> list_pending_imports(const std::filesystem::path& folder,
                                                 std::uint64_t max_meta);

}  // namespace tansel::imports
