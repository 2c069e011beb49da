/*
 * Keeps framed messages on disk, one file per id. Saving tests the whole frame before it touches
 * the disk and takes the file name from the id inside the meta, while loading and dropping get the
 * id from the caller. All three pass the id through `check_plain_id` before a path is built from
 * it. Listing reads just the front of each file and skips the ones it cannot use, so one damaged
 * file does not hide the others.
 */
#include "import/pending.h"

#include <fmt/format.h>

#include <string>
#include <system_error>

#include "core/ids.h"
#include "core/json_parse.h"
#include "platform/file_io.h"

namespace tansel::imports {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".pending";

AppError pending_refusal(std::string text) {
  return AppError::bad_request("pending import: " + text);
}

// Least significant byte first, whatever the machine's own order: 2C 01 00 00 gives 0x2C + (1 <<
// 8) = 300. The caller must pass at least four bytes.
std::uint32_t u32_le(ByteView bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
  return value;
}

fs::path pending_path(const fs::path& folder, std::string_view id) {
  return folder / (std::string(id) + std::string(kExtension));
}

// Exactly `size` bytes at `offset`, or nothing when the file ends first or cannot be read.
std::optional<Bytes> read_exactly(const platform::FileHandle& file, std::uint64_t offset,
                                  std::uint64_t size) {
  // The whole size is allocated before anything is read, so a length taken from a file must be
  // held against a limit first, as `read_pending_meta` does.
  Bytes data(size);
  std::size_t filled = 0;
  while (filled < size) {
    const auto got = file.read_at(offset + filled, std::span(data).subspan(filled));
    // A read may deliver less than was asked, hence the loop; zero bytes means the file ended
    // before `size` was reached.
    if (!got || *got == 0) return std::nullopt;
    filled += *got;
  }
  return data;
}

}  // namespace

Result<PrefixedPart> read_length_prefixed_part(ByteView bytes, std::string_view name,
                                               std::uint64_t max) {
  if (bytes.size() < 4) return fail(pending_refusal(fmt::format("the {} is missing", name)));
  const std::uint32_t length = u32_le(bytes);
  if (length > max) {
    return fail(pending_refusal(
        fmt::format("the {} is too large ({} bytes, at most {})", name, length, max)));
  }
  const ByteView after = bytes.subspan(4);
  // Measured against what follows the prefix, which keeps the two views below in bounds. In a
  // 14-byte message a length of 10 passes with an empty rest, and 11 is refused.
  if (length > after.size()) {
    return fail(pending_refusal(fmt::format("the {} is longer than the message", name)));
  }
  // Both views point into the caller's bytes and are valid only as long as those are.
  return PrefixedPart{after.first(length), after.subspan(length)};
}

Result<nlohmann::json> pending_meta_id(ByteView meta) {
  auto value = parse_json_text({reinterpret_cast<const char*>(meta.data()), meta.size()});
  if (!value) return fail(value.error());
  const auto id = value->is_object() ? value->find("id") : value->end();
  // The object test comes first so that `id` is dereferenced only when it points to a member.
  if (!value->is_object() || id == value->end() || !id->is_string()) {
    return fail(pending_refusal("the meta has no id"));
  }
  if (auto checked = check_plain_id(id->get_ref<const std::string&>()); !checked) {
    return fail(checked.error());
  }
  return value;
}

Result<void> save_pending_import(const fs::path& folder, ByteView body,
                                 const PendingLimits& limits) {
  const auto meta = read_length_prefixed_part(body, "meta", limits.meta);
  if (!meta) return fail(meta.error());
  const auto read = read_length_prefixed_part(meta->rest, "read", limits.read);
  if (!read) return fail(read.error());
  // The snapshot has no length of its own: it is whatever follows the read part, and may be empty.
  if (read->rest.size() > limits.snapshot) {
    return fail(pending_refusal(fmt::format("the snapshot is too large ({} bytes, at most {})",
                                            read->rest.size(), limits.snapshot)));
  }
  const auto parsed = pending_meta_id(meta->part);
  if (!parsed) return fail(parsed.error());
  // The writer's unfinished manuscripts are hers alone, like the rest of the data folder.
  if (auto made = platform::create_folders(folder, true); !made) return fail(made.error());
  // `at` finds a text here because `pending_meta_id` has already proved it. The body goes out with
  // its length prefixes, which `read_pending_meta` relies on.
  return write_atomic(pending_path(folder, parsed->at("id").get_ref<const std::string&>()), body);
}

Result<Bytes> load_pending_import(const fs::path& folder, std::string_view id) {
  if (auto checked = check_plain_id(id); !checked) return fail(checked.error());
  // The two lengths and the three parts at their largest.
  constexpr std::uint64_t cap =
      8 + kPendingLimits.meta + kPendingLimits.read + kPendingLimits.snapshot;
  auto bytes = platform::read_data_file(pending_path(folder, id), cap);
  if (!bytes) return fail(bytes.error());
  // The outer result tells of a failed read, the inner optional of a file that is not there.
  if (!*bytes) return fail(AppError::bad_request(fmt::format("no pending import {}", id)));
  return std::move(**bytes);
}

Result<void> drop_pending_import(const fs::path& folder, std::string_view id) {
  if (auto checked = check_plain_id(id); !checked) return fail(checked.error());
  return platform::remove_file(pending_path(folder, id));
}

std::optional<nlohmann::json> read_pending_meta(const fs::path& path, std::uint64_t max_meta) {
  // Only the last extension counts, so `a.pending.tmp` is left out.
  if (path.extension() != kExtension) return std::nullopt;
  auto file = platform::FileHandle::open_regular(path);
  if (!file || !*file) return std::nullopt;
  const auto length = read_exactly(**file, 0, 4);
  if (!length || u32_le(*length) > max_meta) return std::nullopt;
  const auto meta = read_exactly(**file, 4, u32_le(*length));
  if (!meta) return std::nullopt;
  auto parsed = pending_meta_id(*meta);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::vector<nlohmann::json> list_pending_imports(const fs::path& folder, std::uint64_t max_meta) {
  std::vector<nlohmann::json> metas;
  std::error_code error;
  // The `error_code` overloads report a failure instead of throwing. An error part way through
  // ends the loop and keeps the metas gathered so far.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (auto meta = read_pending_meta(entry->path(), max_meta)) metas.push_back(std::move(*meta));
  }
  return metas;
}

}  // namespace tansel::imports
