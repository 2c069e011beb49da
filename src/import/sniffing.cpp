/*
 * Chooses how a manuscript is read from its leading bytes, testing for a package, a compound file,
 * PDF, RTF and other binary signatures in turn; what matches none of them is tried as text. The
 * extension never overrides a signature: here it only picks the refusal of a compound file and the
 * format of a text. Reading from a path loads the bytes under the same limit and then takes the
 * same route.
 */
#include "import/sniffing.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/atomic_file.h"
#include "core/utf8.h"
#include "import/document_name.h"
#include "import/limits.h"
#include "import/manuscript_file.h"
#include "import/package.h"
#include "import/text_decoding.h"

namespace tansel::imports {
namespace {

// An archive without entries begins with its end record instead, so it is not taken for a package
// here; the zero-byte test in `read_text` refuses it.
constexpr std::array<std::uint8_t, 4> kZipLocalHeader{0x50, 0x4B, 0x03, 0x04};
constexpr std::array<std::uint8_t, 8> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kPdf = "%PDF";
constexpr std::string_view kRtf = "{\\rtf";

// The first bytes of kinds of files that are no manuscript and that no text begins with: a
// picture, a sound, an archive or a program renamed .txt is refused, whatever bytes follow,
// rather than read as windows-1252.
constexpr std::string_view kBinarySignatures[] = {
    "\x89PNG\r\n\x1A\n",
    "\xFF\xD8\xFF",  // JPEG
    "GIF87a",
    "GIF89a",
    std::string_view("II*\0", 4),  // TIFF, both byte orders
    std::string_view("MM\0*", 4),
    "\x1F\x8B\x08",  // gzip
    "7z\xBC\xAF\x27\x1C",
    "Rar!\x1A\x07",
    "\x7F"
    "ELF",
    "OggS",
    "fLaC",
    "ID3\x03",  // MP3
    "ID3\x04",
    std::string_view("SQLite format 3\0", 16),
    "wOFF",
    "wOF2",
};

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  // The size test must come first, or `std::equal` would read past the end of a short input.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool is_binary(std::span<const std::uint8_t> bytes) {
  const std::string_view text = as_text(bytes);
  return std::any_of(std::begin(kBinarySignatures), std::end(kBinarySignatures),
                     [&](std::string_view signature) { return text.starts_with(signature); });
}

Result<ImportedDocument> read_text(std::span<const std::uint8_t> bytes, DocumentName name) {
  const ImportFormat format = name.extension == "md" || name.extension == "markdown"
                                  ? ImportFormat::Markdown
                                  : ImportFormat::Text;
  std::string text;
  // The UTF-16 marks are looked for before the zero-byte test below, since plain letters in UTF-16
  // are full of zeros: "A" is 41 00 in little-endian order.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text = decode_utf16(bytes.subspan(2), utf16_le_unit);
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    text = decode_utf16(bytes.subspan(2), utf16_be_unit);
  } else {
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) {
      return fail(AppError::import_refused(ImportErrorKind::Unsupported));
    }
    // Dropped before decoding, so that the mark ends up in the text under neither encoding.
    if (as_text(bytes).starts_with("\xEF\xBB\xBF")) bytes = bytes.subspan(3);
    // The choice holds for the whole file. The bytes 63 61 66 E9 are not valid UTF-8 and become
    // "café" by windows-1252, but one such byte also turns a UTF-8 "é" elsewhere in the file into
    // "Ã©".
    text = is_valid_utf8(as_text(bytes)) ? std::string(as_text(bytes)) : decode_windows_1252(bytes);
  }
  return ImportedDocument{format, std::move(name.name), {}, with_lf_line_ends(std::move(text))};
}

}  // namespace

Result<ImportedDocument> read_document(std::span<const std::uint8_t> bytes,
                                       std::string_view path_text) {
  // Tested here as well as in `read_manuscript_file`, because callers may hand over bytes that
  // never came from a path.
  if (bytes.size() > kMaxInputBytes)
    return fail(AppError::import_refused(ImportErrorKind::TooLarge));
  DocumentName name = document_name(path_text);
  if (starts_with(bytes, kZipLocalHeader)) return read_package(bytes, name);
  // Office wraps a password-protected DOCX in a compound file, so the extension decides between
  // the two refusals.
  if (starts_with(bytes, kCompoundFile)) {
    return fail(AppError::import_refused(name.extension == "docx" ? ImportErrorKind::Encrypted
                                                                  : ImportErrorKind::LegacyDoc));
  }
  if (as_text(bytes).starts_with(kPdf)) return fail(AppError::import_refused(ImportErrorKind::Pdf));
  if (as_text(bytes).starts_with(kRtf)) return fail(AppError::import_refused(ImportErrorKind::Rtf));
  if (is_binary(bytes)) return fail(AppError::import_refused(ImportErrorKind::Unsupported));
  // Empty input matches no signature and comes out as a document with empty text.
  return read_text(bytes, std::move(name));
}

Result<ImportedDocument> read_document_at(const std::filesystem::path& path) {
  auto bytes = read_manuscript_file(path, kMaxInputBytes);
  if (!bytes) return fail(bytes.error());
  // A path need not be valid UTF-8. The file has been read by now, so replaced bytes can affect
  // only the name and the extension.
  return read_document(*bytes, to_utf8_lossy(path.string()));
}

}  // namespace tansel::imports
