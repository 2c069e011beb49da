#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/test_folder.h"

namespace tansel::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(CreateExclusive, MakesANewFileAndRefusesAnyEntryUnderItsName) {
  TestFolder folder;
  auto made = FileHandle::create_exclusive(folder / "new");
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->write_all(ByteSpan(reinterpret_cast<const std::uint8_t*>("abc"), 3)));
  ASSERT_TRUE(made->close());
  EXPECT_EQ(read_file(folder / "new"), "abc");

  write_file(folder / "target", "kept");
  fs::create_symlink(folder / "target", folder / "link");
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  for (const char* name : {"new", "link", "dangling"}) {
    const auto refused = FileHandle::create_exclusive(folder / name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().display(), "disk: File exists") << name;
  }
  EXPECT_EQ(read_file(folder / "target"), "kept");
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST(EntryKind, TellsWhatLiesUnderANameWithoutFollowingLinks) {
  TestFolder folder;
  write_file(folder / "file", "x");
  fs::create_symlink(folder / "file", folder / "link");
  fs::create_directory(folder / "dir");
  EXPECT_EQ(entry_kind(folder / "file"), EntryKind::RegularFile);
  EXPECT_EQ(entry_kind(folder / "link"), EntryKind::Link);
  EXPECT_EQ(entry_kind(folder / "dir"), EntryKind::Other);
  EXPECT_EQ(entry_kind(folder / "absent"), EntryKind::Missing);
  EXPECT_EQ(entry_kind(folder / "file" / "below"), EntryKind::Missing);
}

TEST(RenameNoReplace, KeepsAFileThatHasTheTargetName) {
  TestFolder folder;
  write_file(folder / "from", "moving");
  write_file(folder / "to", "there first");
  const auto refused = rename_no_replace(folder / "from", folder / "to");
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_file(folder / "to"), "there first");
  ASSERT_TRUE(rename_no_replace(folder / "from", folder / "free"));
  EXPECT_EQ(read_file(folder / "free"), "moving");
  EXPECT_FALSE(fs::exists(folder / "from"));
}

TEST(CreateFolders, APrivateFolderAndEachMissingParentAreTheOwnersAlone) {
  TestFolder folder;
  ::umask(022);
  const fs::path data = folder / "share" / "com.tansel.desktop";
  EXPECT_EQ(create_folders(data, true), true);
  EXPECT_EQ(mode_of(folder / "share"), 0700u);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(create_folders(data, true), false);
  EXPECT_EQ(create_folders(folder / "open", false), true);
  EXPECT_EQ(mode_of(folder / "open"), 0755u);
  write_file(folder / "file", "x");
  EXPECT_FALSE(create_folders(folder / "file", true));
}

TEST(FileHandle, ReadsAndWritesAtAnOffsetAndCutsTheFile) {
  TestFolder folder;
  write_file(folder / "f", "0123456789");
  auto file = FileHandle::open(folder / "f", OpenMode::Write);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write_at(4, ByteSpan(reinterpret_cast<const std::uint8_t*>("ab"), 2)));
  ASSERT_TRUE(file->truncate(8));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(read_file(folder / "f"), "0123ab67");
  auto reading = FileHandle::open(folder / "f");
  std::uint8_t tail[4] = {};
  EXPECT_EQ(reading->read_at(6, tail), 2u);
  EXPECT_EQ(reading->size(), 8u);
  EXPECT_EQ(FileHandle::open_existing(folder / "absent")->has_value(), false);
  EXPECT_FALSE(FileHandle::open(folder / "absent"));
}

}  // namespace
}  // namespace tansel::platform
