// Any bytes as an export model: what reads is written as an EPUB and as a DOCX in both looks,
// and every entry is text that XML can carry, with each markup character of the model's texts
// escaped (as many "<" as ">" in every part).
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/json_depth.h"
#include "core/utf8.h"
#include "export/docx/docx_writer.h"
#include "export/epub/epub_writer.h"
#include "fuzz_support.h"

namespace {

using namespace tansel;
using namespace tansel::exports;
using namespace tansel::fuzzing;

bool carries_only_xml_characters(std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
    if (data.substr(i, 3) == "\uFFFE" || data.substr(i, 3) == "\uFFFF") return false;
  }
  return true;
}

void check(const Package& package) {
  for (const PackageEntry& entry : package) {
    expect(is_valid_utf8(entry.data), "an entry is not UTF-8");
    expect(carries_only_xml_characters(entry.data), "an entry holds a character XML refuses");
    expect(std::count(entry.data.begin(), entry.data.end(), '<') ==
               std::count(entry.data.begin(), entry.data.end(), '>'),
           "an entry's markup characters are not all escaped");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (json_nesting_complaint(text)) return 0;
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  auto model = read_export_model(value);
  if (!model) return 0;
  check(write_epub(*model, "2024-02-29T23:59:59Z"));
  for (const Style style : {Style::Manuscript, Style::Book}) {
    model->settings.style = style;
    check(write_docx(*model, "2024-02-29T23:59:59Z"));
  }
  return 0;
}
