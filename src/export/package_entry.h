// One file of a document package (EPUB, DOCX) as a writer makes it: the package owns its bytes
// until the archive is written.
#pragma once

#include <string>
#include <vector>

namespace tansel::exports {

struct PackageEntry {
  std::string name;  // the path inside the archive, "/" between folders
  std::string data;
  bool stored = false;  // true: written without compression
};

using Package = std::vector<PackageEntry>;

}  // namespace tansel::exports
