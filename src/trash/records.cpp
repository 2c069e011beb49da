/*
 * Stores what the trash knows of a book as a JSON file named after its id, and turns those files
 * back into records and lists. Writing refuses a path that JSON could not carry faithfully;
 * reading parses with a check for repeated keys, gathers the five values in a fixed order and then
 * checks their types. The scan is lenient where a single read is strict: it passes over a record
 * it cannot use, and the listing adds the remaining days and an order to what the scan kept.
 */
#include "trash/records.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "core/ids.h"
#include "core/json_parse.h"
#include "core/timestamps.h"
#include "core/utf8.h"
#include "platform/file_io.h"

namespace tansel::trash {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// The order is a contract: record_values fills its array by it, and parse_record takes the first
// four as texts and the fifth as the manifest.
constexpr std::array<std::string_view, 5> kRecordKeys = {"id", "title", "originalPath", "trashedAt",
                                                         "manifest"};
constexpr std::array<std::string_view, 3> kManifestKeys = {"format", "id", "title"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Parses the text, refusing a record key or a manifest key given twice: the record's keys at
// the top, a manifest's in its `manifest` or as an element of a list of manifests.
Result<json> parse_checked(std::string_view text) {
  return parse_refusing_duplicates(
      text, [](std::span<const std::string> path, std::string_view key) {
        // The path names what encloses the key: a second "id" at the top has an empty path, one
        // inside the manifest has the path "manifest". A repeated key outside these two lists is
        // not refused here.
        if (path.empty()) return is_one_of(kRecordKeys, key);
        return path.size() == 1 && (path[0] == "manifest" || path[0] == kListElement) &&
               is_one_of(kManifestKeys, key);
      });
}

Result<std::string> string_member(const json& value, std::string_view name) {
  if (!value.is_string()) {
    return fail(AppError::json("invalid type for `" + std::string(name) + "`: expected a string"));
  }
  return value.get<std::string>();
}

// The five values in the order of kRecordKeys, from an object or an array.
Result<std::array<const json*, 5>> record_values(const json& value) {
  // The pointers lead into the parsed value, which must outlive them.
  std::array<const json*, 5> values{};
  if (value.is_array()) {
    if (value.size() != values.size()) {
      return fail(AppError::json("invalid length " + std::to_string(value.size()) +
                                 ", expected a record of 5 values"));
    }
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = &value[i];
    return values;
  }
  if (!value.is_object()) return fail(AppError::json("expected a record object"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto found = value.find(kRecordKeys[i]);
    if (found == value.end()) {
      return fail(AppError::json("missing field `" + std::string(kRecordKeys[i]) + "`"));
    }
    values[i] = &*found;
  }
  return values;
}

std::optional<Record> read_record_file(const fs::path& path) {
  // The reason for a failure is dropped here, so one damaged file does not stop a scan.
  auto record = read_record_at(path);
  if (!record) return std::nullopt;
  return std::move(*record);
}

// The part after the last dot is "json"; a leading dot alone does not start an extension.
bool has_record_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  // "a.json" passes; ".json" has its dot at 0 and fails, and so does "a.JSON", since case counts.
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, name.npos, "json") == 0;
}

}  // namespace

fs::path book_file_in(const fs::path& trash_folder, std::string_view id) {
  return trash_folder / (std::string(id) + ".tansel");
}

fs::path record_file_in(const fs::path& trash_folder, std::string_view id) {
  return trash_folder / (std::string(id) + ".json");
}

Result<std::string> write_record(const Record& record) {
  // The dump below replaces invalid bytes, which is bearable in a title but would make the path
  // name another place, so such a path is refused first.
  if (!is_valid_utf8(record.original_path.native())) {
    return fail(AppError::json("path contains invalid UTF-8 characters"));
  }
  ordered_json out;
  out["id"] = record.id;
  out["title"] = record.title;
  out["originalPath"] = record.original_path.native();
  out["trashedAt"] = record.trashed_at;
  out["manifest"] = library::manifest_to_json(record.manifest);
  return out.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

Result<Record> read_record_at(const fs::path& path) {
  auto bytes = platform::read_data_file(path, kMaxRecordBytes);
  if (!bytes) return fail(bytes.error());
  // A read that succeeds without content means the file is missing; callers get that as an
  // ordinary "no such file" error.
  if (!*bytes) return fail(AppError::io_errno(ENOENT));
  return parse_record({reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()});
}

Result<Record> parse_record(std::string_view text) {
  auto value = parse_checked(text);
  if (!value) return fail(value.error());
  auto values = record_values(*value);
  if (!values) return fail(values.error());
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto text_value = string_member(*(*values)[i], kRecordKeys[i]);
    if (!text_value) return fail(text_value.error());
    texts[i] = std::move(*text_value);
  }
  auto manifest = library::manifest_from_json(*(*values)[4]);
  if (!manifest) return fail(manifest.error());
  return Record{std::move(texts[0]), std::move(texts[1]), fs::path(texts[2]), std::move(texts[3]),
                std::move(*manifest)};
}

std::uint64_t trashed_seconds(std::string_view trashed_at) {
  // An unreadable date becomes the oldest possible time instead of an error, so the book can still
  // be listed and purged.
  return parse_iso_utc(trashed_at).value_or(0);
}

std::uint64_t days_left(std::string_view trashed_at, std::uint64_t now) {
  const std::uint64_t ends = trashed_seconds(trashed_at) + kKeptSeconds;
  // The comparison guards the unsigned subtraction, which would wrap to a huge number once the
  // time is over.
  const std::uint64_t remaining = ends > now ? ends - now : 0;
  // Rounds up to whole days: one second left still shows 1, exactly one day shows 1, a second more
  // shows 2, and 0 appears only when the time is over.
  return (remaining + kDaySeconds - 1) / kDaySeconds;
}

std::vector<Record> scan_trash(const fs::path& trash_folder) {
  std::vector<Record> records;
  std::error_code error;
  fs::directory_iterator items(trash_folder, error);
  // A trash folder that cannot be opened, such as one not made yet, gives an empty list.
  if (error) return records;
  for (; items != fs::directory_iterator(); items.increment(error)) {
    if (error) break;
    const std::string name = items->path().filename().native();
    if (!has_record_extension(name)) continue;
    auto record = read_record_file(items->path());
    // The id comes from the file's content, not from its name, and the next step builds a path
    // from it, so an unsafe one is dropped first.
    if (!record || !is_safe_id(record->id)) continue;
    auto kind = platform::entry_kind(book_file_in(trash_folder, record->id));
    // A record counts only with its book beside it; one left behind by a move or deletion is not
    // shown.
    if (!kind || *kind != platform::EntryKind::RegularFile) continue;
    records.push_back(std::move(*record));
  }
  return records;
}

std::vector<TrashItem> list_trash(const fs::path& trash_folder, std::uint64_t now) {
  std::vector<TrashItem> items;
  for (Record& record : scan_trash(trash_folder)) {
    // Worked out before the date is moved out of the record.
    const std::uint64_t left = days_left(record.trashed_at, now);
    items.push_back({std::move(record.id), std::move(record.title), std::move(record.manifest),
                     std::move(record.trashed_at), left});
  }
  // Newest first, and by id for equal times, so the order does not depend on how the folder was
  // read. Unreadable dates count as 0 and come last.
  std::stable_sort(items.begin(), items.end(), [](const TrashItem& a, const TrashItem& b) {
    const std::uint64_t a_time = trashed_seconds(a.trashed_at);
    const std::uint64_t b_time = trashed_seconds(b.trashed_at);
    if (a_time != b_time) return a_time > b_time;
    return a.id < b.id;
  });
  return items;
}

std::string serialize_trash_items(const std::vector<TrashItem>& items) {
  ordered_json out = ordered_json::array();
  for (const TrashItem& item : items) {
    ordered_json one;
    one["id"] = item.id;
    one["title"] = item.title;
    one["manifest"] = library::manifest_to_json(item.manifest);
    one["trashedAt"] = item.trashed_at;
    one["daysLeft"] = item.days_left;
    out.push_back(std::move(one));
  }
  // Invalid UTF-8 in a title is replaced, since the default handler would throw and lose the whole
  // list.
  return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace tansel::trash
