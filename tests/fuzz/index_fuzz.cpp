// Any bytes as library.json (and as a manifest): the readers never crash, and what they accept
// is written back as text that reads back to the same records.
#include <string_view>

#include "fuzz_support.h"
#include "library/records.h"

namespace {

using namespace tansel;
using namespace tansel::library;
using namespace tansel::fuzzing;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto index = parse_index(text)) {
    for (const JsonStyle style : {JsonStyle::Pretty, JsonStyle::Compact}) {
      // A path that is not UTF-8 cannot be written; everything else must come back.
      const auto written = write_index(*index, style);
      if (!written) continue;
      const auto again = parse_index(*written);
      expect(again.has_value(), "a written index does not read back");
      expect(again->version == 1, "the index was not written as version 1");
      expect(again->books == index->books, "the entries changed on their way through the file");
    }
  }
  if (const auto manifest = parse_manifest(text)) {
    const auto again = parse_manifest(write_manifest(*manifest, JsonStyle::Pretty));
    expect(again.has_value() && *again == *manifest, "a written manifest does not read back");
  }
  return 0;
}
