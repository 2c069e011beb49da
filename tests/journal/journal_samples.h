// Shared helpers of the crash-journal tests: a fresh folder per test and sample updates.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::journal::samples {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The n-th sample update: its size and bytes follow from n alone, so a reader can tell
// exactly which update an entry should hold. Sizes range from 0 to about 70 KiB, with some
// large updates of about 1 MiB when `with_large` is set.
Bytes sample_update(std::size_t n, bool with_large = false);

Bytes file_bytes(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);

// The journal file that holds exactly these updates, written independently of the encoder.
Bytes journal_file_of(const std::vector<Bytes>& updates);

// Bytes from a list of byte values, for small literal layouts.
Bytes bytes_of(std::initializer_list<int> values);

// The result is an Io failure, shown as "disk: " and the system's text.
template <class T>
void expect_disk_failure(const Result<T>& result) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(result.error().display().rfind("disk: ", 0), 0u) << result.error().display();
}

// The result is a failure shown exactly as `text`.
template <class T>
void expect_refusal(const Result<T>& result, const std::string& text) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().display(), text);
}

}  // namespace tansel::journal::samples
