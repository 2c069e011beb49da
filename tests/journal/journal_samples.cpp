/*
 * Supplies the journal tests with temporary folders, repeatable update bytes and raw file access.
 * Updates are computed from their number alone, so writer and reader can each produce the expected
 * bytes without sharing them. Journal files are laid out by hand here, so comparing them with the
 * encoder's output is a real check.
 */
#include "journal_samples.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace tansel::journal::samples {
namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string, and the path is
  // taken after the call.
  std::string pattern = (fs::temp_directory_path() / "tansel-journal-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code form does not throw on a file system error, which matters because an exception
  // leaving a destructor ends the program.
  fs::remove_all(path_, ignored);
}

Bytes sample_update(std::size_t n, bool with_large) {
  // Sizes 255 to 257 cross the point where the second length byte comes into use, and 70,000 needs
  // the third.
  static constexpr std::size_t sizes[] = {0,   1,   2,   3,   4,    5,    17,
                                          200, 255, 256, 257, 4095, 4096, 70'000};
  std::size_t size = sizes[n % std::size(sizes)];
  if (with_large && n % 7 == 3) size = (1u << 20) + n % 1000;
  // splitmix64, eight bytes a step: cheap enough that an appender spends its time writing.
  std::uint64_t state = n * 0x9E3779B97F4A7C15u;
  Bytes update(size);
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t word = (state += 0x9E3779B97F4A7C15u);
    word = (word ^ (word >> 30)) * 0xBF58476D1CE4E5B9u;
    word = (word ^ (word >> 27)) * 0x94D049BB133111EBu;
    word ^= word >> 31;
    // The last step may be partial: 17 bytes are filled as 8, 8 and 1, lowest byte of each word
    // first.
    for (std::size_t i = at; i < std::min(size, at + 8); ++i, word >>= 8) {
      update[i] = static_cast<std::uint8_t>(word);
    }
  }
  return update;
}

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes journal_file_of(const std::vector<Bytes>& updates) {
  Bytes file;
  for (const auto& update : updates) {
    for (int shift = 0; shift < 32; shift += 8) {
      // The cast keeps the low eight bits of each shift, so 70,000 (0x11170) becomes 0x70, 0x11,
      // 0x01, 0x00.
      file.push_back(static_cast<std::uint8_t>(update.size() >> shift));
    }
    file.insert(file.end(), update.begin(), update.end());
  }
  return file;
}

Bytes bytes_of(std::initializer_list<int> values) {
  Bytes bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

}  // namespace tansel::journal::samples
