/*
 * Turns the texts of manifests, entries and the index into records and back. Reading takes two
 * steps: parse_record_text builds a JSON value while refusing repeated record keys, then the
 * from_json functions check each field's presence and type and stop at the first error. Writing
 * runs the other way, from records to ordered_json values and then through dump. An index nests
 * entries and an entry nests a manifest, so a failure in an inner record fails the whole outer
 * one. No function here keeps state between calls.
 */
#include "library/records.h"

#include <limits>

#include "core/json_parse.h"
#include "core/utf8.h"

namespace tansel::library {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The version write_index puts in the text. parse_index does not compare against it, so telling
// versions apart is left to its caller.
constexpr std::uint32_t kIndexVersion = 1;

// Which record a JSON object or list stands for while a text is parsed, so that the record's
// own keys can be refused when they come twice.
enum class Shape { Other, Manifest, Entry, Index, Books };

// Serves two purposes: it names the keys that may not come twice, and it separates a manifest's
// own keys from those kept in Manifest::other. A field added to Manifest has to be listed here
// too, or its key would also land in `other` and a duplicate of it would pass.
bool is_record_key(Shape shape, std::string_view key) {
  switch (shape) {
    case Shape::Manifest:
      return key == "format" || key == "id" || key == "title";
    case Shape::Entry:
      return key == "id" || key == "path" || key == "manifest" || key == "missing" ||
             key == "tooNew";
    case Shape::Index:
      return key == "version" || key == "books";
    case Shape::Other:
    case Shape::Books:
      return false;
  }
  // Reached only by a value outside the enumerators. The switch has no default label, so a
  // compiler can warn when a new Shape is left out.
  return false;
}

// The record found one step below a value of `parent`.
Shape child_shape(Shape parent, std::string_view step) {
  // The step is ignored here: whatever lies directly in the list of books is an entry.
  if (parent == Shape::Books) return Shape::Entry;
  if (parent == Shape::Index && step == "books") return Shape::Books;
  if (parent == Shape::Entry && step == "manifest") return Shape::Manifest;
  return Shape::Other;
}

// Parses `text` whose top value is a record of `root`; a record key given twice is an error.
Result<json> parse_record_text(std::string_view text, Shape root) {
  // The path is walked again from the root for each key asked about. With root Index, the steps
  // "books", a list item and "manifest" lead through Books and Entry to Manifest, so a second
  // "title" there is refused.
  return parse_refusing_duplicates(text,
                                   [root](std::span<const std::string> path, std::string_view key) {
                                     Shape shape = root;
                                     for (const std::string& step : path) {
                                       shape = child_shape(shape, step);
                                       // Nothing below Other becomes a record again, so the walk
                                       // can stop. An "id" repeated inside a manifest's free-form
                                       // value is therefore not refused, although "id" is a record
                                       // key elsewhere.
                                       if (shape == Shape::Other) return false;
                                     }
                                     return is_record_key(shape, key);
                                   });
}

AppError missing_field(std::string_view name) {
  return AppError::json("missing field `" + std::string(name) + "`");
}

AppError wrong_type(std::string_view name, std::string_view expected) {
  return AppError::json("invalid type for `" + std::string(name) + "`: expected " +
                        std::string(expected));
}

Result<const json*> required(const json& object, std::string_view name) {
  // The pointer returned points into `object`, so it holds only while that value lives and is not
  // changed. Callers check that the value is an object first, so that a wrong type is not reported
  // as a missing field.
  const auto found = object.find(name);
  if (found == object.end()) return fail(missing_field(name));
  return &*found;
}

Result<std::uint32_t> read_u32(const json& object, std::string_view name) {
  auto value = required(object, name);
  if (!value) return fail(value.error());
  const json& number = **value;
  // The parser stores -1 as signed and 1.0 as floating point, so both fail the first test. The
  // value is compared as 64 bits because a direct 32-bit read would wrap: 4294967295 is accepted,
  // while 4294967296 is an error instead of becoming 0.
  if (!number.is_number_unsigned() ||
      number.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(wrong_type(name, "an unsigned 32-bit integer"));
  }
  return number.get<std::uint32_t>();
}

Result<std::string> read_string(const json& object, std::string_view name) {
  auto value = required(object, name);
  if (!value) return fail(value.error());
  if (!(*value)->is_string()) return fail(wrong_type(name, "a string"));
  return (*value)->get<std::string>();
}

Result<bool> read_optional_bool(const json& object, std::string_view name) {
  const auto found = object.find(name);
  // An absent key means false, but a key that is present must hold a boolean; even null is an
  // error.
  if (found == object.end()) return false;
  if (!found->is_boolean()) return fail(wrong_type(name, "a boolean"));
  return found->get<bool>();
}

std::string dump(const ordered_json& value, JsonStyle style) {
  // An indent of -1 gives the one-line form. The replace handler puts U+FFFD in place of invalid
  // UTF-8 in a string, where the default handler would throw; non-ASCII text is written as it is,
  // not escaped.
  return value.dump(style == JsonStyle::Pretty ? 2 : -1, ' ', false,
                    ordered_json::error_handler_t::replace);
}

// Passes a failed conversion on unchanged, so the write functions can fail only where building the
// value fails.
template <class T>
Result<std::string> dump_result(const Result<T>& value, JsonStyle style) {
  if (!value) return fail(value.error());
  return dump(*value, style);
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view text) {
  auto value = parse_record_text(text, Shape::Manifest);
  if (!value) return fail(value.error());
  return manifest_from_json(*value);
}

Result<Manifest> manifest_from_json(const json& value) {
  if (!value.is_object()) return fail(AppError::json("invalid type: expected a manifest object"));
  auto format = read_u32(value, "format");
  if (!format) return fail(format.error());
  auto id = read_string(value, "id");
  if (!id) return fail(id.error());
  auto title = read_string(value, "title");
  if (!title) return fail(title.error());
  Manifest manifest;
  manifest.format = *format;
  manifest.id = std::move(*id);
  manifest.title = std::move(*title);
  // Keys this program does not know are carried along, so reading a manifest and writing it again
  // does not lose them.
  for (const auto& [key, item] : value.items()) {
    if (!is_record_key(Shape::Manifest, key)) manifest.other.emplace(key, item);
  }
  return manifest;
}

ordered_json manifest_to_json(const Manifest& manifest) {
  // ordered_json keeps insertion order, so the order of these assignments is the order in the
  // written text.
  ordered_json out = ordered_json::object();
  out["format"] = manifest.format;
  out["id"] = manifest.id;
  out["title"] = manifest.title;
  for (const auto& [key, value] : manifest.other) {
    // A record key that code has put into `other` is skipped; otherwise an "id" there would
    // overwrite the manifest's real id set above.
    if (!is_record_key(Shape::Manifest, key)) out[key] = ordered_json(value);
  }
  return out;
}

std::string write_manifest(const Manifest& manifest, JsonStyle style) {
  return dump(manifest_to_json(manifest), style);
}

Result<Entry> entry_from_json(const json& value) {
  if (!value.is_object()) return fail(AppError::json("invalid type: expected an entry object"));
  Entry entry;
  auto id = read_string(value, "id");
  if (!id) return fail(id.error());
  auto path = read_string(value, "path");
  if (!path) return fail(path.error());
  auto manifest_value = required(value, "manifest");
  if (!manifest_value) return fail(manifest_value.error());
  auto manifest = manifest_from_json(**manifest_value);
  if (!manifest) return fail(manifest.error());
  auto missing = read_optional_bool(value, "missing");
  if (!missing) return fail(missing.error());
  auto too_new = read_optional_bool(value, "tooNew");
  if (!too_new) return fail(too_new.error());
  entry.id = std::move(*id);
  entry.path = std::move(*path);
  entry.manifest = std::move(*manifest);
  entry.missing = *missing;
  entry.too_new = *too_new;
  return entry;
}

Result<ordered_json> entry_to_json(const Entry& entry) {
  const std::string& path = entry.path.native();
  // Checked here because dump would otherwise replace the bad bytes and quietly record a path that
  // names another file.
  if (!is_valid_utf8(path)) return fail(AppError::json("path contains invalid UTF-8 characters"));
  ordered_json out = ordered_json::object();
  out["id"] = entry.id;
  out["path"] = path;
  out["manifest"] = manifest_to_json(entry.manifest);
  out["missing"] = entry.missing;
  out["tooNew"] = entry.too_new;
  return out;
}

Result<ordered_json> entries_to_json(const std::vector<Entry>& entries) {
  ordered_json out = ordered_json::array();
  // One entry with an unwritable path fails the whole list, so no shortened list is ever returned.
  // An empty vector gives an empty list.
  for (const Entry& entry : entries) {
    auto value = entry_to_json(entry);
    if (!value) return fail(value.error());
    out.push_back(std::move(*value));
  }
  return out;
}

Result<std::string> write_entry(const Entry& entry, JsonStyle style) {
  return dump_result(entry_to_json(entry), style);
}

Result<std::string> write_entries(const std::vector<Entry>& entries, JsonStyle style) {
  return dump_result(entries_to_json(entries), style);
}

Result<Index> parse_index(std::string_view text) {
  auto value = parse_record_text(text, Shape::Index);
  if (!value) return fail(value.error());
  if (!value->is_object()) return fail(AppError::json("invalid type: expected an index object"));
  auto version = read_u32(*value, "version");
  if (!version) return fail(version.error());
  auto books = required(*value, "books");
  if (!books) return fail(books.error());
  if (!(*books)->is_array()) return fail(wrong_type("books", "a list"));
  Index index;
  index.version = *version;
  // A single malformed entry rejects the whole index; entries read before it are dropped with the
  // local Index.
  for (const json& item : **books) {
    auto entry = entry_from_json(item);
    if (!entry) return fail(entry.error());
    index.books.push_back(std::move(*entry));
  }
  return index;
}

Result<std::string> write_index(const Index& index, JsonStyle style) {
  auto books = entries_to_json(index.books);
  if (!books) return fail(books.error());
  ordered_json out = ordered_json::object();
  // index.version is ignored, so an index read with another version number is still written with
  // this one.
  out["version"] = kIndexVersion;
  out["books"] = std::move(*books);
  return dump(out, style);
}

}  // namespace tansel::library
