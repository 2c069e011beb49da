/*
 * Writes a recognised manuscript as compact JSON, choosing between package parts and plain text by
 * its format.
 */
#include "import/imported_document.h"

#include <nlohmann/json.hpp>

namespace tansel::imports {

std::string_view serialize_import_format(ImportFormat format) {
  switch (format) {
    case ImportFormat::Docx:
      return "docx";
    case ImportFormat::Odt:
      return "odt";
    case ImportFormat::Text:
      return "text";
    case ImportFormat::Markdown:
      return "markdown";
  }
  // Reached only by a value that is none of the enumerators.
  return "text";
}

std::string imported_document_to_json(ImportedDocument document) {
  nlohmann::json out = nlohmann::json::object();
  out["format"] = std::string(serialize_import_format(document.format));
  out["name"] = std::move(document.name);
  if (document.format == ImportFormat::Docx || document.format == ImportFormat::Odt) {
    nlohmann::json parts = nlohmann::json::object();
    // The map's keys are const, so just the texts can be moved.
    for (auto& [name, text] : document.parts) parts[name] = std::move(text);
    out["parts"] = std::move(parts);
  } else {
    out["text"] = std::move(document.text);
  }
  // Invalid UTF-8 in a text becomes U+FFFD here instead of throwing.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tansel::imports
