/*
 * Reads, repairs and writes the identity record as JSON. Loading parses the text strictly, then
 * normalises the result and saves it again if that changed anything. Text that fails the strict
 * reading is copied aside first; then a new record is built around the id if that can still be
 * picked out of the text, or around a fresh random one. Saving and answering share one ordered
 * JSON form, so both spell the keys in the same order.
 */
#include "identity/record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "core/atomic_file.h"
#include "core/ids.h"
#include "core/json_depth.h"
#include "core/utf8.h"
#include "platform/file_io.h"
#include "platform/random.h"

namespace tansel::identity {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxNameChars = 200;
// Far more installations and names than one writer's computers ever meet.
constexpr std::uint64_t kMaxRecordBytes = 4 << 20;

// Tested on code points, not bytes: 0x85 and 0xA0 also occur as continuation bytes inside other
// characters in UTF-8.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string encode(const std::vector<char32_t>& code_points) {
  std::string out;
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

// The record as the file spells it, before normalisation; nothing when the text is not one.
std::optional<Identity> parse_record(std::string_view text) {
  if (json_nesting_complaint(text)) return std::nullopt;
  std::set<std::string> top_keys;
  bool key_twice = false;
  // The parser reports keys of the outermost object at depth 1. Without this note a repeated
  // top-level key would go unseen, as the parsed object keeps a single value for it. Keys repeated
  // inside `names` are not noted.
  const json::parser_callback_t note_keys = [&](int depth, json::parse_event_t event,
                                                json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 &&
        !top_keys.insert(parsed.get<std::string>()).second) {
      key_twice = true;
    }
    return true;
  };
  const json value = json::parse(text, note_keys, /*allow_exceptions=*/false);
  if (value.is_discarded() || key_twice || !value.is_object()) return std::nullopt;

  const auto texts = [](const json& list) -> std::optional<std::vector<std::string>> {
    if (!list.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const json& item : list) {
      if (!item.is_string()) return std::nullopt;
      out.push_back(item.get<std::string>());
    }
    return out;
  };
  Identity read;
  const auto id = value.find("id");
  const auto mine = value.find("mine");
  // `id` and `mine` must be there, while `refused` and `names` may be missing and then stay empty.
  // A wrong type in any of the four refuses the whole record, not just that key.
  if (id == value.end() || !id->is_string() || mine == value.end()) return std::nullopt;
  read.id = id->get<std::string>();
  auto mine_read = texts(*mine);
  if (!mine_read) return std::nullopt;
  read.mine = std::move(*mine_read);
  if (const auto refused = value.find("refused"); refused != value.end()) {
    auto refused_read = texts(*refused);
    if (!refused_read) return std::nullopt;
    read.refused = std::move(*refused_read);
  }
  if (const auto names = value.find("names"); names != value.end()) {
    if (!names->is_object()) return std::nullopt;
    for (const auto& [key, name] : names->items()) {
      if (!name.is_string()) return std::nullopt;
      read.names[key] = name.get<std::string>();
    }
  }
  return read;
}

// The text between the quotation marks that follow the first `"id"` and its colon, taken as
// it stands; only a valid installation id counts.
std::optional<std::string> salvage_id(std::string_view text) {
  const std::vector<char32_t> chars = decode_utf8_lossy(text);
  const std::array<char32_t, 4> marker = {U'"', U'i', U'd', U'"'};
  std::size_t at = 0;
  for (; at + marker.size() <= chars.size(); ++at) {
    if (std::equal(marker.begin(), marker.end(), chars.begin() + static_cast<std::ptrdiff_t>(at))) {
      break;
    }
  }
  // The loop ended without a match, or the text is shorter than the marker: with 3 characters, 0 +
  // 4 > 3.
  if (at + marker.size() > chars.size()) return std::nullopt;
  at += marker.size();
  const auto skip_white = [&] {
    while (at < chars.size() && is_white_space(chars[at])) ++at;
  };
  const auto expect = [&](char32_t c) { return at < chars.size() && chars[at++] == c; };
  skip_white();
  if (!expect(U':')) return std::nullopt;
  skip_white();
  if (!expect(U'"')) return std::nullopt;
  std::vector<char32_t> id;
  while (at < chars.size() && chars[at] != U'"') id.push_back(chars[at++]);
  // No closing quotation mark: the id may have been cut short, and a shortened id could still look
  // valid.
  if (at == chars.size()) return std::nullopt;
  std::string salvaged = encode(id);
  if (!is_installation_id(salvaged)) return std::nullopt;
  return salvaged;
}

// Valid ids in their order, each once; `first` (when given) leads.
std::vector<std::string> keep_valid_once(const std::vector<std::string>& read,
                                         const std::string* first) {
  std::vector<std::string> kept;
  // The views point into the strings of `read` and `first`, which outlive this call.
  std::set<std::string_view> seen;
  const auto keep = [&](const std::string& id) {
    if (is_installation_id(id) && seen.insert(id).second) kept.push_back(id);
  };
  if (first != nullptr) keep(*first);
  for (const std::string& id : read) keep(id);
  return kept;
}

// The record's own id always leads `mine`: with id `a` and `mine` read as `b`, `a`, `b`, the
// result is `a`, `b`. Names under invalid ids are dropped. The caller has checked `read.id`
// already.
Identity normalised(const Identity& read) {
  Identity out{
      read.id, keep_valid_once(read.mine, &read.id), keep_valid_once(read.refused, nullptr), {}};
  for (const auto& [key, name] : read.names) {
    if (is_installation_id(key)) out.names.emplace(key, clean_name(name));
  }
  return out;
}

Identity record_of(std::string id) {
  Identity record;
  // Copied before the next line moves the id away.
  record.mine = {id};
  record.id = std::move(id);
  return record;
}

// Takes a Result so that a failed `new_identity` passes straight through and no file is written.
Result<Identity> save_new(const std::filesystem::path& path, Result<Identity> record) {
  if (!record) return record;
  if (auto saved = save_identity(path, *record); !saved) return fail(saved.error());
  return record;
}

std::filesystem::path damaged_path(const std::filesystem::path& path) {
  std::filesystem::path aside = path;
  // `+=` extends the file name itself; `/=` would have made a path below it.
  aside += ".damaged";
  return aside;
}

nlohmann::ordered_json ordered(const Identity& identity) {
  // Made an object at the start, so that a record without names is written with `{}` and not
  // `null`, which `parse_record` would refuse.
  nlohmann::ordered_json names = nlohmann::ordered_json::object();
  for (const auto& [key, name] : identity.names) names[key] = name;
  nlohmann::ordered_json out;
  out["id"] = identity.id;
  out["mine"] = identity.mine;
  out["refused"] = identity.refused;
  out["names"] = std::move(names);
  return out;
}

}  // namespace

bool is_installation_id(std::string_view id) {
  return id.size() <= kMaxIdBytes && is_safe_id(id);
}

std::string clean_name(std::string_view name) {
  const std::vector<char32_t> chars = decode_utf8_lossy(name);
  auto begin = chars.begin();
  auto end = chars.end();
  while (begin != end && is_white_space(*begin)) ++begin;
  while (end != begin && is_white_space(*(end - 1))) --end;
  // Counts code points, so the cut cannot fall inside the UTF-8 bytes of a character.
  if (end - begin > static_cast<std::ptrdiff_t>(kMaxNameChars)) end = begin + kMaxNameChars;
  return encode({begin, end});
}

Result<Identity> new_identity() {
  std::array<std::uint8_t, 16> bytes{};
  // Without random bytes there is no id at all; the zeroed array must not become one, as every
  // installation that failed here would share it.
  if (auto drawn = platform::fill_random(bytes); !drawn) {
    return fail(AppError::io("no secure random source: " + drawn.error().detail()));
  }
  return record_of(hex_lower(bytes));
}

Result<Identity> load_identity(const std::filesystem::path& path) {
  auto bytes = platform::read_data_file(path, kMaxRecordBytes);
  // A failed read is not treated as damage: the file stays as it is and no new id replaces it.
  if (!bytes) return fail(bytes.error());
  // An empty optional means there is no file yet. A file of zero bytes goes on to the damaged case
  // below.
  if (!*bytes) return save_new(path, new_identity());
  const std::string text((*bytes)->begin(), (*bytes)->end());

  // JSON text is UTF-8 by definition, so bytes that are not fall under the damaged case too.
  if (is_valid_utf8(text)) {
    if (auto read = parse_record(text); read && is_installation_id(read->id)) {
      Identity clean = normalised(*read);
      // Compares the values, not the text, so different spacing or unknown keys alone do not cause
      // a write.
      if (clean == *read) return clean;
      if (auto saved = save_identity(path, clean); !saved) return fail(saved.error());
      return clean;
    }
  }
  // Copied, not moved: when the new record cannot be saved the damaged file stays, and the
  // next load salvages the same id from it again.
  if (auto aside = write_atomic(damaged_path(path), text); !aside) return fail(aside.error());
  // Only the id survives from a damaged file; the other ids and the names remain just in the copy.
  if (auto salvaged = salvage_id(text)) return save_new(path, record_of(std::move(*salvaged)));
  return save_new(path, new_identity());
}

Result<void> save_identity(const std::filesystem::path& path, const Identity& identity) {
  if (auto made = platform::create_folders(platform::folder_of(path)); !made) {
    return fail(made.error());
  }
  return write_atomic(path, identity_file_text(identity));
}

std::string identity_file_text(const Identity& identity) {
  // The `replace` handler writes U+FFFD for bytes that are not UTF-8, where the default would
  // throw.
  return ordered(identity).dump(2, ' ', false, json::error_handler_t::replace);
}

std::string identity_to_json(const Identity& identity) {
  return ordered(identity).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tansel::identity
