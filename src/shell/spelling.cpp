/*
 * Maps language tags to dictionary names through one lookup in a small fixed table. An empty
 * answer marks a tag without a dictionary, and both public functions rest on it: one gathers the
 * dictionaries and falls back to the table's first row, the other hands back the matching tag
 * itself, as it was written.
 */
#include "shell/spelling.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tansel::shell {
namespace {

// Debian's hunspell dictionaries installed with the program (hunspell-en-us, hunspell-fr).
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kDictionaries{{
    {"en", "en_US"},
    {"fr", "fr_FR"},
}};

// The dictionary of a tag's primary language, matched without regard to case; empty if none.
std::string_view dictionary_of(std::string_view tag) {
  // "fr_CA" gives "fr"; a tag without a separator is kept whole, since substr accepts npos as its
  // length.
  const std::string_view primary = tag.substr(0, tag.find_first_of("-_.@"));
  for (const auto& [language, dictionary] : kDictionaries) {
    const bool same = std::ranges::equal(primary, language, [](char a, char b) {
      // Only the tag's letter is lowered, so the table's languages must stay in lower case.
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    if (same) return dictionary;
  }
  return {};
}

}  // namespace

std::vector<std::string> spelling_dictionaries(std::string_view book,
                                               std::string_view interface_tag) {
  std::vector<std::string> dictionaries;
  for (const std::string_view tag : {book, interface_tag}) {
    const std::string_view dictionary = dictionary_of(tag);
    if (!dictionary.empty() && std::ranges::find(dictionaries, dictionary) == dictionaries.end())
      dictionaries.emplace_back(dictionary);
  }
  if (dictionaries.empty()) dictionaries.emplace_back(kDictionaries.front().second);
  return dictionaries;
}

std::string first_spelling_language(const std::vector<std::string>& tags) {
  const auto found = std::ranges::find_if(
      tags, [](const std::string& tag) { return !dictionary_of(tag).empty(); });
  return found == tags.end() ? std::string() : *found;
}

}  // namespace tansel::shell
