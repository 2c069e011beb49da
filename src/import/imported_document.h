// What a manuscript was recognised as, and the text the front end's readers take from it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tansel::imports {

enum class ImportFormat { Docx, Odt, Text, Markdown };

struct ImportedDocument {
  ImportFormat format = ImportFormat::Text;
  std::string name;
  // DOCX and ODT: the kept entries of the package by name, in ascending byte order.
  std::map<std::string, std::string> parts;
  // Text and Markdown: the whole file with LF line ends.
  std::string text;

  bool operator==(const ImportedDocument&) const = default;
};

// "docx", "odt", "text" or "markdown".
std::string_view serialize_import_format(ImportFormat format);

// The JSON object {format, name, parts | text}; the key that does not apply is left out. The
// texts are moved into the JSON writer rather than copied: a package may hold 128 MiB.
std::string imported_document_to_json(ImportedDocument document);

}  // namespace tansel::imports
