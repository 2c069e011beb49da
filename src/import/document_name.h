// The name and the extension of a manuscript, from the last component of its path text.
#pragma once

#include <string>
#include <string_view>

namespace tansel::imports {

struct DocumentName {
  // The last component before its last "."; the whole component when it has no "." but a
  // leading one, or is ".."; "" when the path has no last component.
  std::string name;
  // After the last ".", fully lower-cased; "" when there is none.
  std::string extension;
};

// Windows rules, so that a path from any system reads alike: "\" and "/" both separate
// components, and a drive prefix such as "C:" is no component.
DocumentName document_name(std::string_view path_text);

}  // namespace tansel::imports
