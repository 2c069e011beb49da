/*
 * Turns a book's title into a file name, and that name into a path at which nothing exists yet.
 * free_book_path gets its base name from safe_file_name, then tries numbered variants in the
 * folder until one is free. Nothing is created here, so a path is free only as of the moment it
 * was tested.
 */
#include "library/file_names.h"

#include <sys/stat.h>
#include <unicode/uchar.h>

#include <array>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace tansel::library {
namespace {

bool is_unsafe(char32_t c) {
  switch (c) {
    case '/':
    case '\\':
    case '*':
    case ':':
    case '?':
    case '<':
    case '>':
    case '|':
    case '"':
      return true;
    default:
      // The control characters: 0 to 31, DEL (127) and 128 to 159.
      return c < 32 || (c >= 127 && c <= 159);
  }
}

// Compares whole names without regard to ASCII case: "con" matches, "console" does not, as the
// lengths differ.
bool is_reserved_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kReserved = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (const std::string_view reserved : kReserved) {
    if (reserved.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const char c = name[i];
      const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      same = upper == reserved[i];
    }
    if (same) return true;
  }
  return false;
}

bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string replace_unsafe_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One space for each character, with no joining: "a//b" keeps two spaces here, while
  // safe_file_name makes it "a b".
  for (const char32_t c : decode_utf8_lossy(text)) append_utf8(out, is_unsafe(c) ? U' ' : c);
  return out;
}

std::string safe_file_name(std::string_view title) {
  // Words split at white space, joined by single spaces, cut to the character and byte limits.
  std::string name;
  std::size_t chars = 0;
  bool pending_space = false;
  for (const char32_t raw : decode_utf8_lossy(title)) {
    const char32_t c = is_unsafe(raw) ? U' ' : raw;
    if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
      // The space is only remembered, and written once another word follows, so white space at
      // either end never reaches the name.
      pending_space = !name.empty();
      continue;
    }
    const std::size_t space = pending_space ? 1 : 0;
    // The pending space counts together with the character after it: at 79 characters, a space and
    // a letter would make 81, so neither is added. In bytes, 66 three-byte characters take 198,
    // and a 67th would make 201.
    if (chars + space + 1 > kMaxNameChars || name.size() + space + utf8_length(c) > kMaxNameBytes) {
      break;
    }
    if (pending_space) name.push_back(' ');
    pending_space = false;
    append_utf8(name, c);
    chars += space + 1;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) return "Untitled";
  // Tested after the dots are trimmed, so "con." is caught too and becomes "con book".
  if (is_reserved_device_name(name)) name += " book";
  return name;
}

std::filesystem::path free_book_path(const std::filesystem::path& folder, std::string_view title) {
  const std::string name = safe_file_name(title);
  const std::string extension = "." + std::string(kBookExtension);
  std::filesystem::path candidate = folder / (name + extension);
  // Numbering starts at 2 because the plain name counts as the first: with "Notes.tansel" taken,
  // "Notes 2.tansel" is tried next.
  for (std::uint64_t n = 2; file_exists(candidate); ++n) {
    candidate = folder / (name + " " + std::to_string(n) + extension);
  }
  return candidate;
}

}  // namespace tansel::library
