/*
 * Splits the last component of a path text into a name and a lower-case extension, without
 * touching the file system. `C:\drafts\Novel.DOCX\` loses its drive and trailing separator, then
 * gives `Novel` and `docx`.
 */
#include "import/document_name.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tansel::imports {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The last component that names something: "." components and empty ones (doubled or trailing
// separators) are no names.
std::string_view last_component(std::string_view path) {
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') path.remove_prefix(2);
  while (!path.empty()) {
    std::size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") return component;
    // The component was empty or ".", so the search goes on with what lies before it; the path
    // gets shorter each time until it is empty.
    path = path.substr(0, start);
  }
  return {};
}

// The root locale keeps the result free of the system's language: under Turkish rules "I" would
// become a dotless "ı".
std::string lower_case(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

DocumentName document_name(std::string_view path_text) {
  const std::string_view component = last_component(path_text);
  const std::size_t dot = component.rfind('.');
  // A leading dot starts no extension, so `.notes` is all name.
  if (component == ".." || dot == std::string_view::npos || dot == 0) {
    return {std::string(component), ""};
  }
  return {std::string(component.substr(0, dot)), lower_case(component.substr(dot + 1))};
}

}  // namespace tansel::imports
