// The font files and hyphenation dictionaries that the build compiles into the program.
#pragma once

#include <cstdint>
#include <span>

namespace tansel::exports::layout {

// The font files in face order; the bytes live in the program image for the whole process.
std::span<const std::span<const std::uint8_t>> embedded_fonts();

enum class HyphenationDictionary { English, French };
std::span<const std::uint8_t> embedded_dictionary(HyphenationDictionary dictionary);

}  // namespace tansel::exports::layout
