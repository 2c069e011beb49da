#include "import/package.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/zip_io.h"
#include "core/utf8.h"
#include "import/limits.h"

namespace tansel::imports {
namespace {

using archive::ZipHandle;

constexpr std::string_view kOdtMimetype = "application/vnd.oasis.opendocument.text";
constexpr std::string_view kOdtManifest = "META-INF/manifest.xml";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Neither format needs a document type declaration, and the page's XML parser expands the
// internal entities that one declares: a kilobyte of nested entities would freeze the window.
constexpr std::string_view kDeclarations[] = {"<!DOCTYPE", "<!ENTITY"};

AppError refused(ImportErrorKind kind) {
  return AppError::import_refused(kind);
}

std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct EntryName {
  std::string name;  // the stored bytes as UTF-8, else decoded from code page 437
  bool folder;       // the stored name ends with "/" or "\"
};

// The archive reads straight from the caller's bytes, which outlive it.
Result<ZipHandle> open_archive(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    return fail(refused(ImportErrorKind::Corrupt));
  }
  return ZipHandle(archive);
}

Result<std::vector<EntryName>> entry_names(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<EntryName> names;
  names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (stored == nullptr) return fail(refused(ImportErrorKind::Corrupt));
    const std::string_view raw(stored);
    names.push_back({is_valid_utf8(raw) ? std::string(raw) : cp437_to_utf8(raw),
                     raw.ends_with('/') || raw.ends_with('\\')});
  }
  return names;
}

// At most `limit` bytes of the entry's uncompressed data.
Result<Bytes> read_entry(zip_t* archive, zip_uint64_t index, std::uint64_t limit) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  const bool sized = zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
  Bytes data;
  if (!archive::read_entry_data(archive, index, 0, limit, sized ? stat.size : 0, &data)) {
    return fail(refused(ImportErrorKind::Corrupt));
  }
  return data;
}

std::optional<std::size_t> first_named(const std::vector<EntryName>& names, std::string_view name) {
  const auto found = std::find_if(names.begin(), names.end(),
                                  [&](const EntryName& entry) { return entry.name == name; });
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

// Unicode White_Space removed at both ends.
std::string_view trim_white_space(std::string_view text) {
  const std::vector<char32_t> points = decode_utf8_lossy(text);
  std::size_t front = 0;
  std::size_t back = points.size();
  while (front < back &&
         u_hasBinaryProperty(static_cast<UChar32>(points[front]), UCHAR_WHITE_SPACE)) {
    text.remove_prefix(utf8_length(points[front++]));
  }
  while (back > front &&
         u_hasBinaryProperty(static_cast<UChar32>(points[back - 1]), UCHAR_WHITE_SPACE)) {
    text.remove_suffix(utf8_length(points[--back]));
  }
  return text;
}

enum class Kind { Docx, Odt };

// The package's kind, or the refusal of a package that is neither.
Result<Kind> package_kind(zip_t* archive, const std::vector<EntryName>& names,
                          const DocumentName& name) {
  ImportErrorKind refusal = ImportErrorKind::Pages;
  if (name.extension != "pages") {
    if (names.empty()) return fail(refused(ImportErrorKind::Unsupported));
    const bool pages = std::any_of(names.begin(), names.end(), [](const EntryName& entry) {
      return entry.name.starts_with("Index/") && entry.name.ends_with(".iwa");
    });
    refusal = pages ? ImportErrorKind::Pages : ImportErrorKind::Unsupported;
  }
  if (const auto types = first_named(names, "[Content_Types].xml")) {
    const auto text = zip_entry_text(archive, *types);
    if (!text) return fail(text.error());
    if (text->find("wordprocessingml") != std::string::npos) return Kind::Docx;
  }
  if (const auto mimetype = first_named(names, "mimetype")) {
    const auto text = zip_entry_text(archive, *mimetype);
    if (!text) return fail(text.error());
    if (trim_white_space(*text) == kOdtMimetype) return Kind::Odt;
  }
  return fail(refused(refusal));
}

bool is_kept(const EntryName& entry, Kind kind) {
  if (entry.folder) return false;
  return entry.name.ends_with(".xml") || entry.name.ends_with(".rels") ||
         (kind == Kind::Odt && entry.name == "mimetype");
}

// An encrypted ODT stores its other parts as cipher text, which is no UTF-8: its manifest is
// looked at before them, so that it is refused as encrypted rather than as damaged. The last
// manifest of the archive counts, as it is the one the parts would keep.
bool is_encrypted_odt(zip_t* archive, const std::vector<EntryName>& names) {
  for (std::size_t i = names.size(); i-- > 0;) {
    if (names[i].folder || names[i].name != kOdtManifest) continue;
    const auto manifest = read_entry(archive, i, kMaxPartBytes + 1);
    return manifest && manifest->size() <= kMaxPartBytes &&
           as_text(*manifest).find("manifest:encryption-data") != std::string_view::npos;
  }
  return false;
}

// Older office suites wrote a document type into the ODT manifest, which the page never parses:
// it alone may keep one, so that their files still import.
bool declares_entities(const EntryName& entry, std::string_view text) {
  if (entry.name == kOdtManifest) return false;
  return std::any_of(
      std::begin(kDeclarations), std::end(kDeclarations),
      [&](std::string_view mark) { return text.find(mark) != std::string_view::npos; });
}

Result<std::map<std::string, std::string>> unpack(zip_t* archive,
                                                  const std::vector<EntryName>& names, Kind kind) {
  std::map<std::string, std::string> parts;
  std::uint64_t retained = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!is_kept(names[i], kind)) continue;
    const std::uint64_t allowance = std::min(kMaxPartsBytes - retained, kMaxPartBytes);
    auto bytes = read_entry(archive, i, allowance + 1);
    if (!bytes) return fail(bytes.error());
    if (bytes->size() > allowance) return fail(refused(ImportErrorKind::TooLarge));
    std::string_view text = as_text(*bytes);
    if (!is_valid_utf8(text)) return fail(refused(ImportErrorKind::Corrupt));
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (declares_entities(names[i], text)) return fail(refused(ImportErrorKind::Corrupt));
    parts[names[i].name] = std::string(text);
    retained += bytes->size();
  }
  return parts;
}

}  // namespace

Result<std::string> zip_entry_text(zip_t* archive, zip_uint64_t index) {
  auto bytes = read_entry(archive, index, kRecognitionBytes);
  if (!bytes) return fail(bytes.error());
  return to_utf8_lossy(as_text(*bytes));
}

Result<ImportedDocument> read_package(std::span<const std::uint8_t> bytes,
                                      const DocumentName& name) {
  auto archive = open_archive(bytes);
  if (!archive) return fail(archive.error());
  auto names = entry_names(archive->get());
  if (!names) return fail(names.error());
  const auto kind = package_kind(archive->get(), *names, name);
  if (!kind) return fail(kind.error());
  if (*kind == Kind::Odt && is_encrypted_odt(archive->get(), *names)) {
    return fail(refused(ImportErrorKind::Encrypted));
  }
  auto parts = unpack(archive->get(), *names, *kind);
  if (!parts) return fail(parts.error());
  return ImportedDocument{*kind == Kind::Docx ? ImportFormat::Docx : ImportFormat::Odt,
                          name.name,
                          std::move(*parts),
                          {}};
}

}  // namespace tansel::imports
