/*
 * Tests the file layer against real files in temporary folders: exclusive creation, entry kinds,
 * renaming without replacing, folder modes, access at an offset and capped reading of data files.
 * Several calls return a result that holds a further value, so the checks keep an error apart from
 * a success that says "nothing there" or "already there". The parameterised tests at the end plant
 * one hostile entry at a time under the data file's name and read it under a deadline, once with
 * links refused and once with links followed.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/hostile_files.h"
#include "core/test_folder.h"

namespace tansel::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

// Gives the permission bits together with set-user-ID, set-group-ID and sticky, without the file
// type. A path that cannot be examined gives 0, which differs from each mode expected below.
// `stat` follows links.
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
  // A link counts as an existing entry even if its target is missing. Were the dangling one
  // followed, the file would be created at `nowhere`, which the last check rules out.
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
  // A path that runs through a regular file is reported as missing, not as an error.
  EXPECT_EQ(entry_kind(folder / "file" / "below"), EntryKind::Missing);
}

TEST(RenameNoReplace, KeepsAFileThatHasTheTargetName) {
  TestFolder folder;
  write_file(folder / "from", "moving");
  write_file(folder / "to", "there first");
  const auto refused = rename_no_replace(folder / "from", folder / "to");
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_file(folder / "to"), "there first");
  // This second rename also shows that the refused one left `from` in place.
  ASSERT_TRUE(rename_no_replace(folder / "from", folder / "free"));
  EXPECT_EQ(read_file(folder / "free"), "moving");
  EXPECT_FALSE(fs::exists(folder / "from"));
}

TEST(CreateFolders, APrivateFolderAndEachMissingParentAreTheOwnersAlone) {
  TestFolder folder;
  ::umask(022);
  const fs::path data = folder / "share" / "com.tansel.desktop";
  // The value tells whether the folder was created: true here, false when the same call is
  // repeated below. Both are successes.
  EXPECT_EQ(create_folders(data, true), true);
  EXPECT_EQ(mode_of(folder / "share"), 0700u);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(create_folders(data, true), false);
  EXPECT_EQ(create_folders(folder / "open", false), true);
  // The umask set above makes this predictable: 0777 without 022 is 0755.
  EXPECT_EQ(mode_of(folder / "open"), 0755u);
  write_file(folder / "file", "x");
  // Unlike the comparison with false above, this expects an error: a file in the folder's place is
  // not an existing folder.
  EXPECT_FALSE(create_folders(folder / "file", true));
}

TEST(FileHandle, ReadsAndWritesAtAnOffsetAndCutsTheFile) {
  TestFolder folder;
  write_file(folder / "f", "0123456789");
  auto file = FileHandle::open(folder / "f", OpenMode::Write);
  ASSERT_TRUE(file);
  // Writing "ab" at offset 4 gives 0123ab6789, and cutting to 8 bytes leaves 0123ab67.
  ASSERT_TRUE(file->write_at(4, ByteSpan(reinterpret_cast<const std::uint8_t*>("ab"), 2)));
  ASSERT_TRUE(file->truncate(8));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(read_file(folder / "f"), "0123ab67");
  auto reading = FileHandle::open(folder / "f");
  std::uint8_t tail[4] = {};
  // Only two bytes lie between offset 6 and the end at 8, so a read into four bytes returns 2 and
  // is not an error.
  EXPECT_EQ(reading->read_at(6, tail), 2u);
  EXPECT_EQ(reading->size(), 8u);
  // The same absent file is a success without a handle for `open_existing`, but an error for
  // `open`.
  EXPECT_EQ(FileHandle::open_existing(folder / "absent")->has_value(), false);
  EXPECT_FALSE(FileHandle::open(folder / "absent"));
}

TEST(ReadDataFile, ReadsARegularFileWithinItsCapAndNothingForAMissingName) {
  TestFolder folder;
  write_file(folder / "record", "0123456789");
  // The cap is inclusive: ten bytes pass with a cap of 10 and are refused with 9.
  auto read = read_data_file(folder / "record", 10);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(std::string((*read)->begin(), (*read)->end()), "0123456789");
  const auto over = read_data_file(folder / "record", 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "disk: record: the file is larger than 9 bytes");
  auto missing = read_data_file(folder / "absent", 10);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
}

// What takes the place of a data file is refused at once, with a reason, and costs no more
// memory than the cap; a link is followed only when asked, and then still must be a file.
class HostileDataFile : public ::testing::TestWithParam<testing::HostileCase> {
 protected:
  // Has to be declared before `path`, whose initialiser uses it, because members are initialised
  // in the order of declaration.
  TestFolder folder;
  TestFolder outside;
  fs::path path = folder / "library.json";
};

TEST_P(HostileDataFile, IsRefusedAtOnceWithTheReason) {
  testing::plant(GetParam().kind, path, outside.path());
  // The deadline matters for the named pipe: a plain blocking open for reading would wait for a
  // writer that never comes. The cap, `1 << 20`, is the 1048576 bytes named in the message for the
  // huge file.
  const auto read = testing::within_deadline(path, [&] { return read_data_file(path, 1 << 20); });
  ASSERT_TRUE(read.has_value());
  ASSERT_FALSE(*read);
  const std::string text = read->error().display();
  switch (GetParam().kind) {
    case testing::Hostile::NamedPipe:
    case testing::Hostile::Folder:
      EXPECT_EQ(text, "disk: library.json is not a regular file");
      break;
    // Both links get the same reason whatever they point to, since the link itself is refused.
    case testing::Hostile::LinkToDevZero:
    case testing::Hostile::LinkToFile:
      EXPECT_EQ(text, "disk: library.json is a link, which is not followed");
      break;
    case testing::Hostile::Huge:
      EXPECT_EQ(text, "disk: library.json: the file is larger than 1048576 bytes");
      break;
  }
}

TEST_P(HostileDataFile, AFollowedLinkMustStillLeadToARegularFile) {
  testing::plant(GetParam().kind, path, outside.path());
  const auto read = testing::within_deadline(
      path, [&] { return read_data_file(path, 1 << 20, LinkPolicy::Follow); });
  ASSERT_TRUE(read.has_value());
  // Three layers are unwrapped here: `read` holds a value if the call ended in time, `*read` if
  // there was no error, and `**read` if the file exists. Following a link to /dev/zero must still
  // fail, as a device is no regular file.
  if (GetParam().kind == testing::Hostile::LinkToFile) {
    ASSERT_TRUE(*read && **read);
    EXPECT_EQ(std::string((**read)->begin(), (**read)->end()), "{}");
  } else {
    EXPECT_FALSE(*read);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HostileDataFile, ::testing::ValuesIn(testing::kHostileCases),
                         testing::hostile_case_name);

}  // namespace
}  // namespace tansel::platform
