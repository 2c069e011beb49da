/*
 * Decides whether one version text is newer than another. Each is cut into core numbers and
 * pre-release identifiers, which are compared from left to right until a pair differs: the cores
 * first, then whether there is a pre-release at all, then its identifiers. Malformed text raises
 * no error.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace tansel::updater {

namespace {

struct Version {
  std::vector<unsigned long long> core;
  // Views into the text given to parse, which must outlive the Version.
  std::vector<std::string_view> pre_release;
};

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::vector<std::string_view> split(std::string_view text, char mark) {
  std::vector<std::string_view> parts;
  // Gives at least one part, an empty one for empty text, so the first part can be used unchecked.
  while (true) {
    const auto at = text.find(mark);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::optional<unsigned long long> number_of(std::string_view text) {
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12" is a number, "12a" and "-1" are not.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A core number is read from its leading digits, 0 when it has none.
unsigned long long core_number(std::string_view text) {
  unsigned long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Version parse(std::string_view text) {
  text = trimmed(text);
  if (text.starts_with('v')) text.remove_prefix(1);
  // Cut before the split at dashes, since a build mark may hold dashes itself: "v1.4.0-rc.2+a-7"
  // becomes core 1, 4, 0 and identifiers rc and 2.
  text = text.substr(0, text.find('+'));
  const auto dashes = split(text, '-');
  Version version;
  for (const auto part : split(dashes[0], '.')) version.core.push_back(core_number(part));
  if (dashes.size() > 1 && !dashes[1].empty()) version.pre_release = split(dashes[1], '.');
  return version;
}

// Negative, zero or positive as identifier a is older than, equal to or newer than b.
int compare_identifiers(std::string_view a, std::string_view b) {
  const auto na = number_of(a);
  const auto nb = number_of(b);
  // By value, so 2 is older than 11, which a text comparison would reverse. A number is older than
  // a text identifier.
  if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
  if (na) return -1;
  if (nb) return 1;
  return a.compare(b);
}

}  // namespace

bool is_newer_version(std::string_view a_text, std::string_view b_text) {
  const Version a = parse(a_text);
  const Version b = parse(b_text);
  const auto cores = std::max(a.core.size(), b.core.size());
  for (std::size_t i = 0; i < cores; ++i) {
    // For 1.2 against 1.2.0 the last step compares 0 with 0, so neither is newer.
    const auto x = i < a.core.size() ? a.core[i] : 0;
    const auto y = i < b.core.size() ? b.core[i] : 0;
    if (x != y) return x > y;
  }
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // 1.0.0 is newer than 1.0.0-rc.1, not the other way round, and two plain releases with equal
    // cores give false.
    return a.pre_release.empty() && !b.pre_release.empty();
  }
  const auto ids = std::max(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < ids; ++i) {
    // The shared identifiers are equal here, so the longer list is newer: beta.1 comes after beta.
    if (i >= a.pre_release.size()) return false;
    if (i >= b.pre_release.size()) return true;
    const int order = compare_identifiers(a.pre_release[i], b.pre_release[i]);
    if (order != 0) return order > 0;
  }
  return false;
}

}  // namespace tansel::updater
