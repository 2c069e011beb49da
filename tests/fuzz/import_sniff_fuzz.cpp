// Any bytes as a manuscript, under a name (chosen by the last byte) that changes how it is
// recognised: the reading never fails other than by a refusal, and what it answers is UTF-8
// within the limits.
#include <array>
#include <span>
#include <string_view>

#include "core/utf8.h"
#include "fuzz_support.h"
#include "import/imported_document.h"
#include "import/limits.h"
#include "import/sniffing.h"

namespace {

using namespace tansel;
using namespace tansel::imports;
using namespace tansel::fuzzing;

constexpr std::array<std::string_view, 5> kNames{"a.docx", "a.odt", "a.pages", "a.md", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view name = size == 0 ? kNames.back() : kNames[data[size - 1] % kNames.size()];
  {
    auto document = read_document(bytes, name);
    if (!document) {
      expect(document.error().kind() == AppError::Kind::Import, "a failure that is no refusal");
      return 0;
    }
    const bool package =
        document->format == ImportFormat::Docx || document->format == ImportFormat::Odt;
    expect(package || document->parts.empty(), "a text with parts");
    expect(is_valid_utf8(document->text), "a text that is not UTF-8");
    expect(document->text.find('\r') == std::string::npos, "a carriage return left in the text");
    std::uint64_t total = 0;
    for (const auto& [part_name, text] : document->parts) {
      expect(is_valid_utf8(part_name) && is_valid_utf8(text), "a part that is not UTF-8");
      expect(text.size() <= kMaxPartBytes, "a part over its allowance");
      total += text.size();
    }
    expect(total <= kMaxPartsBytes, "the parts over their allowance");
    const std::string json = imported_document_to_json(std::move(*document));
    expect(!json.empty() && json.front() == '{', "no JSON object");
  }
  return 0;
}
