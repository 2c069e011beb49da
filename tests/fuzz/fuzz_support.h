// What the fuzz targets share: a scratch folder, whole files, and a broken promise as an abort.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tansel::fuzzing {

// The suite names a folder it removes afterwards; else a fresh one in memory.
inline std::filesystem::path scratch_folder() {
  if (const char* given = std::getenv("TANSEL_FUZZ_SCRATCH")) return given;
  const char* shm = "/dev/shm";
  std::string pattern = (::access(shm, W_OK) == 0 ? std::filesystem::path(shm)
                                                  : std::filesystem::temp_directory_path()) /
                        "tansel-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

inline void put(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

}  // namespace tansel::fuzzing
