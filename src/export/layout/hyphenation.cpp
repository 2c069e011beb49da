#include "export/layout/hyphenation.h"

#include <hyphen.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/utf8.h"
#include "export/layout/embedded.h"
#include "export/layout/utf8.h"

namespace tansel::exports::layout {

struct Hyphenator::Dictionary {
  HyphenDict* dict;
};

namespace {

constexpr std::size_t kLeftMin = 2;
constexpr std::size_t kRightMin = 3;

// Read once; the dictionaries are read-only afterwards and live to the end of the process.
Hyphenator::Dictionary* load(HyphenationDictionary which) {
  std::span<const std::uint8_t> bytes = embedded_dictionary(which);
  FILE* stream = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "r");
  if (stream == nullptr) {
    return nullptr;
  }
  HyphenDict* dict = hnj_hyphen_load_file(stream);
  std::fclose(stream);
  static std::vector<std::unique_ptr<Hyphenator::Dictionary>> kept;
  if (dict == nullptr) {
    return nullptr;
  }
  kept.push_back(std::make_unique<Hyphenator::Dictionary>(Hyphenator::Dictionary{dict}));
  return kept.back().get();
}

// Lower-cases a word letter by letter; empty when a letter changes its length in bytes, since
// the dictionary's answer is indexed by the word's own bytes.
std::string lower_case(std::string_view word) {
  std::string lowered;
  lowered.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    auto [c, length] = decode_utf8(word, i);
    std::size_t before = lowered.size();
    tansel::append_utf8(lowered, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    if (lowered.size() - before != length) return {};
    i += length;
  }
  return lowered;
}

}  // namespace

const Hyphenator* Hyphenator::for_language(std::string_view language) {
  static const Hyphenator english(load(HyphenationDictionary::English));
  static const Hyphenator french(load(HyphenationDictionary::French));
  if (language == "en") {
    return english.dictionary_ != nullptr ? &english : nullptr;
  }
  if (language == "fr") {
    return french.dictionary_ != nullptr ? &french : nullptr;
  }
  return nullptr;
}

namespace {

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// A book repeats its words: each thread keeps the points it found for the words of one
// dictionary, up to a bound in count and length.
struct PointsMemo {
  const void* dictionary = nullptr;
  std::unordered_map<std::string, std::vector<std::size_t>, TransparentHash, std::equal_to<>>
      points;
};
constexpr std::size_t kMemoWords = 1 << 16;
constexpr std::size_t kMemoWordBytes = 64;  // longer words are rare: not worth keeping

}  // namespace

std::vector<std::size_t> Hyphenator::points(std::string_view word) const {
  thread_local PointsMemo memo;
  if (memo.dictionary != dictionary_ || memo.points.size() >= kMemoWords) {
    memo.points.clear();
    memo.dictionary = dictionary_;
  }
  if (auto known = memo.points.find(word); known != memo.points.end()) return known->second;
  std::vector<std::size_t> found = find_points(word);
  if (word.size() <= kMemoWordBytes) memo.points.emplace(word, found);
  return found;
}

std::vector<std::size_t> Hyphenator::find_points(std::string_view word) const {
  std::vector<std::size_t> found;
  std::string lowered = lower_case(word);
  if (lowered.size() < 5) {
    return found;
  }
  int size = static_cast<int>(lowered.size());
  std::vector<char> hyphens(lowered.size() + 5, '0');
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  hnj_hyphen_hyphenate3(dictionary_->dict, lowered.c_str(), size, hyphens.data(), nullptr, &rep,
                        &pos, &cut, static_cast<int>(kLeftMin), static_cast<int>(kRightMin), 1, 1);
  if (rep != nullptr) {
    // Non-standard breaks (which change the spelling) are not used: free and keep the plain ones.
    for (int i = 0; i < size; ++i) {
      std::free(rep[i]);
    }
    std::free(rep);
    std::free(pos);
    std::free(cut);
  }
  // For a UTF-8 dictionary the answer is indexed by character: hyphens[k] odd allows a break
  // after the k-th letter.
  std::vector<std::size_t> ends;  // byte offset after each letter
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (i + 1 == lowered.size() || !is_continuation_byte(lowered[i + 1])) ends.push_back(i + 1);
  }
  for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
    bool enough_before = k + 1 >= kLeftMin;
    bool enough_after = ends.size() - (k + 1) >= kRightMin;
    if ((hyphens[k] & 1) && enough_before && enough_after) found.push_back(ends[k]);
  }
  return found;
}

}  // namespace tansel::exports::layout
