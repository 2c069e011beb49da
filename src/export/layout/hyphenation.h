// Hyphenation points of words, from the embedded English and French dictionaries.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tansel::exports::layout {

// The dictionary of a primary language code ("en", "fr"); none for a language we cannot
// hyphenate, whose words then never break.
class Hyphenator {
 public:
  static const Hyphenator* for_language(std::string_view language);

  // The byte offsets inside `word` (lower or mixed case UTF-8 letters) before which a hyphen
  // may break it; at least two letters stay before a break and three after it.
  std::vector<std::size_t> points(std::string_view word) const;

  struct Dictionary;
  explicit Hyphenator(Dictionary* dictionary) : dictionary_(dictionary) {}

 private:
  std::vector<std::size_t> find_points(std::string_view word) const;

  Dictionary* dictionary_;
};

}  // namespace tansel::exports::layout
