/*
 * Splits raw request bodies into their parts without copying the bytes. A Cursor walks the body
 * once, and the first part that does not fit or does not parse ends the work with a bad request or
 * the manifest's own error. Manifest and name messages hold one length-prefixed part and hand over
 * all that follows it; a save message prefixes every part and must be used up exactly.
 */
#include "library/framings.h"

#include <fmt/format.h>

#include <optional>

#include "core/utf8.h"

namespace tansel::library {
namespace {

// Only a change of type: nothing is validated, so names are checked for UTF-8 by the parsers
// below.
std::string_view as_text(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads the body front to back; every length is checked against the bytes left before use.
class Cursor {
 public:
  explicit Cursor(ByteView body) : rest_(body) {}

  std::size_t left() const { return rest_.size(); }
  ByteView rest() const { return rest_; }

  std::optional<std::uint32_t> u32() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    // Built by shifts, so the host's byte order does not matter: the bytes 2C 01 00 00 give 44 +
    // 256 = 300.
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{rest_[i]} << (8 * i);
    rest_ = rest_.subspan(4);
    return value;
  }

  std::optional<ByteView> take(std::uint32_t length) {
    // The length is compared with what is left rather than added to an offset, so even the largest
    // u32 cannot overflow. A length of zero succeeds with an empty view.
    if (length > rest_.size()) return std::nullopt;
    const ByteView part = rest_.first(length);
    rest_ = rest_.subspan(length);
    return part;
  }

  // A length-prefixed part of a save message, refused as "message too short for the {part}".
  Result<ByteView> part(std::string_view name) {
    const auto length = u32();
    // A missing length and a length beyond the end are refused alike.
    const auto bytes = length ? take(*length) : std::nullopt;
    if (!bytes) {
      return fail(AppError::bad_request(fmt::format("message too short for the {}", name)));
    }
    return *bytes;
  }

 private:
  ByteView rest_;
};

// The leading length-prefixed part of P and L; the rest of the body follows it.
Result<ByteView> leading_part(Cursor& cursor, std::string_view too_long) {
  const auto length = cursor.u32();
  if (!length) return fail(AppError::bad_request("message too short"));
  const auto part = cursor.take(*length);
  // Here the two failures differ: a three-byte body is "message too short", while a length of 5
  // with only 3 bytes after it gets the caller's text.
  if (!part) return fail(AppError::bad_request(std::string(too_long)));
  return *part;
}

}  // namespace

AppError expected_raw_bytes() {
  return AppError::bad_request("expected raw bytes");
}

Result<ManifestMessage> parse_manifest_message(ByteView body) {
  Cursor cursor(body);
  const auto text = leading_part(cursor, "manifest longer than the message");
  if (!text) return fail(text.error());
  auto manifest = parse_manifest(as_text(*text));
  if (!manifest) return fail(manifest.error());
  // The snapshot has no length of its own: in a body of 104 bytes with a 10-byte manifest, the 90
  // bytes after the prefix and manifest are the snapshot. It may be empty.
  return ManifestMessage{std::move(*manifest), cursor.rest()};
}

Result<NameMessage> parse_name_message(ByteView body) {
  Cursor cursor(body);
  const auto name = leading_part(cursor, "name longer than the message");
  if (!name) return fail(name.error());
  if (!is_valid_utf8(as_text(*name))) return fail(AppError::bad_request("the name is not UTF-8"));
  return NameMessage{as_text(*name), cursor.rest()};
}

Result<SaveMessage> parse_save_message(ByteView body) {
  Cursor cursor(body);
  SaveMessage message;
  const auto manifest_text = cursor.part("manifest");
  if (!manifest_text) return fail(manifest_text.error());
  auto manifest = parse_manifest(as_text(*manifest_text));
  if (!manifest) return fail(manifest.error());
  message.manifest = std::move(*manifest);
  const auto snapshot = cursor.part("Loro snapshot");
  if (!snapshot) return fail(snapshot.error());
  message.snapshot = *snapshot;
  const auto count = cursor.u32();
  if (!count) return fail(AppError::bad_request("message too short for the entry count"));
  // The cap comes before the reserve, so a count in the body cannot demand a huge allocation.
  // Exactly 256 entries still pass.
  if (*count > kMaxSaveEntries) return fail(AppError::bad_request("too many entries"));
  message.entries.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto name = cursor.part("entry name");
    if (!name) return fail(name.error());
    if (!is_valid_utf8(as_text(*name))) {
      return fail(AppError::bad_request("an entry name is not UTF-8"));
    }
    const auto data = cursor.part("entry bytes");
    if (!data) return fail(data.error());
    // Entries keep the order of the body, and a repeated name is not looked for here.
    message.entries.emplace_back(as_text(*name), *data);
  }
  // Leftover bytes mean that the lengths and the body disagree, so the whole message is refused.
  if (cursor.left() != 0) return fail(AppError::bad_request("bytes left after the last entry"));
  return message;
}

}  // namespace tansel::library
