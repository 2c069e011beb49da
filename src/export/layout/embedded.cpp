/*
 * Gives spans over the byte ranges that the build links into the program, without copying them.
 * Fonts come as one list, dictionaries one at a time.
 */
#include "export/layout/embedded.h"

#include <array>
#include <vector>

namespace {

// Laid out by the assembler tables that src/export/CMakeLists.txt generates.
struct EmbeddedRange {
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

}  // namespace

extern "C" const EmbeddedRange tansel_export_fonts[];
extern "C" const std::uint64_t tansel_export_fonts_count;
extern "C" const EmbeddedRange tansel_export_hyphenation[];
extern "C" const std::uint64_t tansel_export_hyphenation_count;

namespace tansel::exports::layout {

namespace {

std::span<const std::uint8_t> as_span(const EmbeddedRange& range) {
  return {range.begin, static_cast<std::size_t>(range.end - range.begin)};
}

}  // namespace

std::span<const std::span<const std::uint8_t>> embedded_fonts() {
  // Filled once, on the first call, and kept to the end of the process, so the returned span stays
  // valid.
  static const std::vector<std::span<const std::uint8_t>> files = [] {
    std::vector<std::span<const std::uint8_t>> spans;
    for (std::uint64_t i = 0; i < tansel_export_fonts_count; ++i) {
      spans.push_back(as_span(tansel_export_fonts[i]));
    }
    return spans;
  }();
  return files;
}

std::span<const std::uint8_t> embedded_dictionary(HyphenationDictionary dictionary) {
  // The enum value is the table index, English 0 and French 1, so the table must keep that order.
  return as_span(tansel_export_hyphenation[static_cast<std::size_t>(dictionary)]);
}

}  // namespace tansel::exports::layout
