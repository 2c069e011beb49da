// Saves on a full disk, on a small file system of its own (a tmpfs; skipped where it cannot be
// mounted): the failure is the disk's own, and a full data folder does not make a written
// book "not saved".
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <fstream>
#include <string>

#include "library/book_files.h"
#include "library/book_operations.h"
#include "library/library_index.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::TestFolder;

constexpr const char* kId = "f0000000-0000-4000-8000-000000000001";

// A file system of 256 KiB at the folder, for the test's life.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes every free byte.
  void fill() const {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Bytes that do not compress, larger than the small disk.
std::string incompressible(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

TEST(FullDisk, ABookThatDoesNotFitIsTheDisksFailureAndTheOldFileStays) {
  TestFolder folder;
  SmallDisk disk(folder / "library");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const fs::path book = folder / "library" / "Night.tansel";
  testing::write_book(book, testing::book_manifest(kId, "Night"));
  const std::string before = testing::read_file(book);
  const std::string snapshot = incompressible(1 << 20);
  const auto saved =
      write_book_archive(book, testing::book_manifest(kId, "Night"), bytes_of(snapshot), {}, false);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), "disk: No space left on device");
  EXPECT_EQ(testing::read_file(book), before);
  EXPECT_FALSE(fs::exists(folder / "library" / ".Night.tansel.writing"));
}

TEST(FullDisk, ABookSavedBesideAFullDataFolderIsSaved) {
  TestFolder folder;
  SmallDisk disk(folder / "data");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  fs::create_directories(folder / "library");
  testing::write_book(folder / "library" / "Night.tansel", testing::book_manifest(kId, "Night"));
  auto library = load_library(folder / "library", folder / "data" / "library.json");
  ASSERT_TRUE(library);
  disk.fill();
  const std::string snapshot = "the words of the day";
  ::testing::internal::CaptureStderr();
  const auto saved =
      save_book(*library, testing::book_manifest(kId, "Night"), bytes_of(snapshot), {});
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(said, std::string("book ") + kId +
                      ": saved, but library.json could not be written: disk: No space left on "
                      "device\n");
  const auto stored = read_book_snapshot(folder / "library" / "Night.tansel");
  ASSERT_TRUE(stored);
  EXPECT_EQ(testing::text_of(stored->snapshot), snapshot);
}

}  // namespace
}  // namespace tansel::library
