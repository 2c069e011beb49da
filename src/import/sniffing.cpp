#include "import/sniffing.h"

#include <algorithm>
#include <array>

#include "core/atomic_file.h"
#include "core/utf8.h"
#include "import/document_name.h"
#include "import/limits.h"
#include "import/package.h"
#include "import/text_decoding.h"
#include "platform/file_io.h"

namespace tansel::imports {
namespace {

constexpr std::array<std::uint8_t, 4> kZipLocalHeader{0x50, 0x4B, 0x03, 0x04};
constexpr std::array<std::uint8_t, 8> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kPdf = "%PDF";
constexpr std::string_view kRtf = "{\\rtf";

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

Result<ImportedDocument> read_text(std::span<const std::uint8_t> bytes, DocumentName name) {
  const ImportFormat format = name.extension == "md" || name.extension == "markdown"
                                  ? ImportFormat::Markdown
                                  : ImportFormat::Text;
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text = decode_utf16(bytes.subspan(2), utf16_le_unit);
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    text = decode_utf16(bytes.subspan(2), utf16_be_unit);
  } else {
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) {
      return fail(AppError::import_refused(ImportErrorKind::Unsupported));
    }
    if (as_text(bytes).starts_with("\xEF\xBB\xBF")) bytes = bytes.subspan(3);
    text = is_valid_utf8(as_text(bytes)) ? std::string(as_text(bytes)) : decode_windows_1252(bytes);
  }
  return ImportedDocument{format, std::move(name.name), {}, with_lf_line_ends(std::move(text))};
}

// Up to `limit` bytes from the file's current position, expecting about `expected`.
Result<Bytes> read_at_most(platform::FileHandle& file, std::uint64_t limit,
                           std::uint64_t expected) {
  Bytes data(std::min(limit, expected + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == data.size()) data.resize(std::min<std::uint64_t>(limit, filled * 2 + 65536));
    auto got = file.read_some(std::span(data).subspan(filled));
    if (!got) return fail(got.error());
    if (*got == 0) break;
    filled += *got;
  }
  data.resize(filled);
  return data;
}

}  // namespace

Result<ImportedDocument> read_document(std::span<const std::uint8_t> bytes,
                                       std::string_view path_text) {
  if (bytes.size() > kMaxInputBytes)
    return fail(AppError::import_refused(ImportErrorKind::TooLarge));
  DocumentName name = document_name(path_text);
  if (starts_with(bytes, kZipLocalHeader)) return read_package(bytes, name);
  if (starts_with(bytes, kCompoundFile)) {
    return fail(AppError::import_refused(name.extension == "docx" ? ImportErrorKind::Encrypted
                                                                  : ImportErrorKind::LegacyDoc));
  }
  if (as_text(bytes).starts_with(kPdf)) return fail(AppError::import_refused(ImportErrorKind::Pdf));
  if (as_text(bytes).starts_with(kRtf)) return fail(AppError::import_refused(ImportErrorKind::Rtf));
  return read_text(bytes, std::move(name));
}

Result<ImportedDocument> read_document_at(const std::filesystem::path& path) {
  auto file = platform::FileHandle::open(path);
  if (!file) return fail(file.error());
  const auto size = file->size();
  if (!size) return fail(size.error());
  if (*size > kMaxInputBytes) return fail(AppError::import_refused(ImportErrorKind::TooLarge));
  auto bytes = read_at_most(*file, kMaxInputBytes + 1, *size);
  if (!bytes) return fail(bytes.error());
  if (auto closed = file->close(); !closed) return fail(closed.error());
  return read_document(*bytes, to_utf8_lossy(path.string()));
}

}  // namespace tansel::imports
