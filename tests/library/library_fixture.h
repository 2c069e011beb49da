// A library folder and a data folder side by side in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/test_folder.h"
#include "library/book_files.h"
#include "library/library_index.h"

namespace tansel::testing {

namespace fs = std::filesystem;

// Distinct ids in the shape of real ones; a test gives the same one to two files only when it is
// about copies.
constexpr std::string_view kIdA = "a0000000-0000-4000-8000-000000000001";
constexpr std::string_view kIdB = "b0000000-0000-4000-8000-000000000002";
constexpr std::string_view kIdC = "c0000000-0000-4000-8000-000000000003";

// Books are added with add_book and the library loaded from the folder with load().
class LibraryTest : public ::testing::Test {
 protected:
  fs::path root() const { return folder_ / "Tansel"; }
  fs::path index_path() const { return folder_ / "data" / "library.json"; }
  // Made on demand, so a test can move a file here or link to it at once.
  fs::path outside() const {
    fs::create_directories(folder_ / "elsewhere");
    return folder_ / "elsewhere";
  }

  // Replaces a file already at the path, which is how tests edit a book from outside.
  void add_book(const fs::path& path, std::string_view id, const std::string& title,
                std::uint32_t format = 1) {
    fs::create_directories(path.parent_path());
    write_book(path, book_manifest(std::string(id), title, format));
  }

  // Throws because a gtest ASSERT cannot leave a function that returns a value; gtest reports the
  // exception as the test's failure.
  library::Library load() {
    auto library = library::load_library(root(), index_path());
    if (!library) throw std::runtime_error(library.error().display());
    return std::move(*library);
  }

  // Keeps the library's own order, so comparisons check the order too.
  std::vector<std::string> file_names(const library::Library& library) const {
    std::vector<std::string> names;
    for (const library::Entry& entry : library.books)
      names.push_back(entry.path.filename().string());
    return names;
  }

  std::string index_text() const { return read_file(index_path()); }

  TestFolder folder_;
};

}  // namespace tansel::testing
