/*
 * Checks that files are replaced whole or not at all. The writers fill a hidden sibling next to
 * the target and rename it into place, so the tests compare both the target's content and the
 * folder's list of names, where a forgotten sibling would show. They cover ordinary writes,
 * failures at different steps, a writer killed at a random moment and entries planted under the
 * sibling's or the target's name. The parameterised tests run the same checks for write_atomic,
 * copy_via_temp and write_parts; AtomicWriter is driven directly for links that are to be
 * followed.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core/kill_loop.h"
#include "core/test_folder.h"

namespace tansel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

// Makes a set to compare with names(). The call's parentheses also keep the commas of a braced
// list from being read as separate macro arguments.
std::set<std::string> kOnly(std::initializer_list<std::string> names) {
  return names;
}

// The sibling shares the target's folder so that the last step can be a rename within one file
// system, which replaces the target in one go.
TEST(WritingPath, IsAHiddenSiblingInTheSameFolder) {
  EXPECT_EQ(writing_path("/data/library.json"), fs::path("/data/.library.json.writing"));
  EXPECT_EQ(writing_path("/b/Night.tansel"), fs::path("/b/.Night.tansel.writing"));
  EXPECT_EQ(writing_path("plain"), fs::path(".plain.writing"));
}

TEST(WriteAtomic, ReplacesTheWholeContentAndLeavesNoSibling) {
  TestFolder folder;
  const fs::path target = folder / "library.json";
  // The first content is the longer one, 21 bytes against 6, so a write over the old bytes without
  // cutting them off would leave a tail.
  ASSERT_TRUE(write_atomic(target, std::string_view("first, longer content")));
  ASSERT_TRUE(write_atomic(target, std::string_view("second")));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_EQ(folder.names(), kOnly({"library.json"}));
}

TEST(WriteAtomic, TruncatesASiblingLeftByAnInterruptedWrite) {
  TestFolder folder;
  const fs::path target = folder / "library.json";
  // Reusing this leftover without emptying it would give {} followed by 9,998 bytes of x.
  write_file(writing_path(target), std::string(10'000, 'x'));
  ASSERT_TRUE(write_atomic(target, std::string_view("{}")));
  EXPECT_EQ(read_file(target), "{}");
  EXPECT_EQ(folder.names(), kOnly({"library.json"}));
}

TEST(WriteAtomic, FailsInAMissingFolderAndCreatesNothing) {
  TestFolder folder;
  const auto written = write_atomic(folder / "absent" / "library.json", std::string_view("{}"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().display(), "disk: No such file or directory");
  EXPECT_TRUE(folder.names().empty());
}

TEST(WriteAtomic, AFailedRenameRemovesTheSiblingAndKeepsTheTarget) {
  TestFolder folder;
  const fs::path target = folder / "taken";
  // A file cannot be renamed over a folder, so the write gets as far as its last step and fails
  // there, with the sibling already written.
  fs::create_directory(target);
  write_file(target / "inside", "kept");
  const auto written = write_atomic(target, std::string_view("new"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(read_file(target / "inside"), "kept");
  EXPECT_EQ(folder.names(), kOnly({"taken"}));
}

TEST(WriteParts, PrefixesEachPartWithItsLittleEndianLength) {
  TestFolder folder;
  const fs::path target = folder / "a.journal";
  ASSERT_TRUE(write_parts(target, {}));
  EXPECT_EQ(read_file(target), "");
  ASSERT_TRUE(write_parts(target, {Bytes{'a', 'b'}, Bytes{}}));
  // A length of 2 as 02 00 00 00, then ab, then four zero bytes for the empty part: 4 + 2 + 4 = 10
  // bytes. The explicit 10 is needed because the literal holds zero bytes.
  EXPECT_EQ(read_file(target), std::string("\x02\0\0\0ab\0\0\0\0", 10));
  EXPECT_EQ(folder.names(), kOnly({"a.journal"}));
}

TEST(CopyViaTemp, CopiesEveryByteAndNeverTouchesTheSource) {
  TestFolder folder;
  std::string content(3 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  write_file(folder / "book.tansel", content);
  write_file(folder / "copy.tansel", "old");
  ASSERT_TRUE(copy_via_temp(folder / "book.tansel", folder / "copy.tansel"));
  EXPECT_EQ(read_file(folder / "copy.tansel"), content);
  EXPECT_EQ(read_file(folder / "book.tansel"), content);
  EXPECT_EQ(folder.names(), kOnly({"book.tansel", "copy.tansel"}));
}

TEST(CopyViaTemp, AMissingSourceLeavesTheTargetAndNoSibling) {
  TestFolder folder;
  write_file(folder / "copy.tansel", "old");
  ASSERT_FALSE(copy_via_temp(folder / "absent.tansel", folder / "copy.tansel"));
  EXPECT_EQ(read_file(folder / "copy.tansel"), "old");
  EXPECT_EQ(folder.names(), kOnly({"copy.tansel"}));
}

TEST(MoveFile, RenamesWithinAFileSystem) {
  TestFolder folder;
  write_file(folder / "a", "content");
  write_file(folder / "b", "replaced");
  ASSERT_TRUE(move_file(folder / "a", folder / "b"));
  EXPECT_EQ(read_file(folder / "b"), "content");
  EXPECT_EQ(folder.names(), kOnly({"b"}));
}

TEST(MoveFile, CopiesAcrossFileSystemsAndRemovesTheSource) {
  struct stat shm {
  }, tmp{};
  if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/shm";
  }
  TestFolder folder;
  ASSERT_EQ(::stat(folder.path().c_str(), &tmp), 0);
  // On one file system a plain rename would do, and the copy this test is about would not run.
  if (shm.st_dev == tmp.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  const fs::path source = fs::path("/dev/shm") / ("tansel-move-" + std::to_string(::getpid()));
  const std::string content(1 << 20, 'm');
  write_file(source, content);
  const auto moved = move_file(source, folder / "moved");
  // The source's state is noted and the file removed before the result is asserted, because a
  // failing ASSERT returns at once and would leave it in the shared /dev/shm.
  std::error_code ignored;
  const bool source_left = fs::exists(source, ignored);
  fs::remove(source, ignored);
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(read_file(folder / "moved"), content);
  EXPECT_FALSE(source_left);
  EXPECT_EQ(folder.names(), kOnly({"moved"}));
}

// A file whose size the system reports as 0 while it yields bytes: the copy's length differs.
TEST(MoveFile, RefusesACopyWhoseLengthDiffersFromTheSource) {
  TestFolder folder;
  write_file(folder / "target", "before");
  const auto moved = move_file("/proc/self/status", folder / "target");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().display(), "disk: the copy is incomplete");
  // The lengths are compared before the rename, so the old target is still there.
  EXPECT_EQ(read_file(folder / "target"), "before");
  EXPECT_EQ(folder.names(), kOnly({"target"}));
}

TEST(MoveFile, AMissingSourceFails) {
  TestFolder folder;
  const auto moved = move_file(folder / "absent", folder / "target");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().display(), "disk: No such file or directory");
  EXPECT_TRUE(folder.names().empty());
}

// A child rewrites the target over and over and is killed at a random moment, many times: the
// target must always hold one complete version, and only the sibling may lie beside it.
TEST(WriteAtomic, AKilledWriterLeavesTheOldOrTheNewContentNeverAMix) {
  TestFolder folder;
  const fs::path target = folder / "library.json";
  // The versions differ in length and in letter, so a cut or mixed file equals neither.
  const std::string versions[] = {std::string(200'000, 'a'), std::string(300'000, 'b')};
  ASSERT_TRUE(write_atomic(target, versions[0]));
  // The first callback rewrites the target, choosing the version by whether i is even; the second
  // checks the folder after a kill and reports a leftover sibling, the sign that the kill came in
  // mid-write.
  const int interrupted = testing::kill_while_writing(
      150, 20'000, [&](unsigned i) { return write_atomic(target, versions[i % 2]).has_value(); },
      [&] {
        const std::string content = read_file(target);
        EXPECT_TRUE(content == versions[0] || content == versions[1]) << content.size() << " bytes";
        const auto names = folder.names();
        EXPECT_TRUE(names == kOnly({"library.json"}) ||
                    names == kOnly({"library.json", ".library.json.writing"}));
        return names.contains(".library.json.writing");
      });
  // Else no kill landed inside a write and the test proved nothing.
  EXPECT_GT(interrupted, 0);
  // The next write reuses a sibling left by the last kill.
  ASSERT_TRUE(write_atomic(target, std::string_view("final")));
  EXPECT_EQ(read_file(target), "final");
  EXPECT_EQ(folder.names(), kOnly({"library.json"}));
}

// Every writer of whole files goes through the hidden sibling; each must treat a planted one
// the same way.
struct Writer {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // Writes new content to target. The scratch folder takes files a writer needs for itself, so
  // that the target's folder lists nothing else.
  std::function<Result<void>(const fs::path& target, const fs::path& scratch)> write;
};

const Writer kWriters[] = {
    {"write_atomic",
     [](const fs::path& target, const fs::path&) {
       return write_atomic(target, std::string_view("new content"));
     }},
    {"copy_via_temp",
     [](const fs::path& target, const fs::path& scratch) {
       write_file(scratch / "source", "new content");
       return copy_via_temp(scratch / "source", target);
     }},
    {"write_parts",
     [](const fs::path& target, const fs::path&) {
       // The result is a length and then new, not the text the other two write, which is why the
       // tests ask only that the old book is gone.
       return write_parts(target, {Bytes{'n', 'e', 'w'}});
     }},
};

std::span<const std::uint8_t> testing_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool is_link(const fs::path& path) {
  return fs::is_symlink(fs::symlink_status(path));
}

class PlantedSibling : public ::testing::TestWithParam<Writer> {
 protected:
  TestFolder library;
  TestFolder outside;
  TestFolder scratch;
  // Initialised from the folders above, and planted from target, so the order of the members
  // matters.
  fs::path target = library / "Good.tansel";
  fs::path planted = writing_path(target);
  fs::path victim = outside / "victim.txt";

  void SetUp() override {
    write_file(target, "old book");
    write_file(victim, "the writer's other file");
  }
};

// Whatever was planted under the sibling's name goes (a link as a link), and the write goes on
// with a fresh sibling: nothing is written through it and no save is blocked by it.
TEST_P(PlantedSibling, AnyPlantedEntryIsRemovedAndNothingIsWrittenThroughIt) {
  // Opened as if it were the sibling, the first link would overwrite victim, the second would
  // create gone, the folder could not be written, and the pipe would wait for a reader.
  const std::function<void()> plants[] = {
      [&] { fs::create_symlink(victim, planted); },
      [&] { fs::create_symlink(outside / "gone", planted); },
      [&] { fs::create_directory(planted); },
      [&] { ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0); },
  };
  for (const auto& plant : plants) {
    plant();
    const auto written = GetParam().write(target, scratch.path());
    ASSERT_TRUE(written) << written.error().display();
    EXPECT_EQ(read_file(victim), "the writer's other file");
    EXPECT_FALSE(fs::exists(outside / "gone"));
    EXPECT_NE(read_file(target), "old book");
    EXPECT_EQ(library.names(), kOnly({"Good.tansel"}));
    write_file(target, "old book");
  }
}

TEST_P(PlantedSibling, AHardLinkIsUnlinkedAndTheOtherFileKeepsItsContent) {
  // A hard link is the same file as victim under another name, so emptying the sibling would empty
  // victim. Only the name may go, which takes the link count from 2 back to 1.
  fs::create_hard_link(victim, planted);
  ASSERT_TRUE(GetParam().write(target, scratch.path()));
  EXPECT_EQ(read_file(victim), "the writer's other file");
  EXPECT_NE(read_file(target), "old book");
  EXPECT_EQ(fs::hard_link_count(victim), 1u);
  EXPECT_EQ(library.names(), kOnly({"Good.tansel"}));
}

TEST_P(PlantedSibling, AFolderWithContentIsRefusedAndKept) {
  // Unlike the empty folder above, this one holds someone's data, so the write fails and leaves
  // both it and the target alone.
  fs::create_directory(planted);
  write_file(planted / "inside", "someone's");
  ASSERT_FALSE(GetParam().write(target, scratch.path()));
  EXPECT_EQ(read_file(target), "old book");
  EXPECT_EQ(read_file(planted / "inside"), "someone's");
}

// A link planted at the target itself (an export's name, library.json) is replaced by a plain
// file; the file it named is never touched, and a link that leads nowhere creates nothing.
TEST_P(PlantedSibling, ALinkAtTheTargetIsReplacedByAPlainFile) {
  for (const fs::path& named : {victim, outside / "gone"}) {
    // Removes the entry itself: the old book in the first round, the plain file left by the write
    // in the second.
    fs::remove(target);
    fs::create_symlink(named, target);
    ASSERT_TRUE(GetParam().write(target, scratch.path()));
    EXPECT_FALSE(is_link(target));
    EXPECT_NE(read_file(target), "old book");
    EXPECT_EQ(read_file(victim), "the writer's other file");
    EXPECT_EQ(outside.names(), kOnly({"victim.txt"}));
    EXPECT_EQ(library.names(), kOnly({"Good.tansel"}));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, PlantedSibling, ::testing::ValuesIn(kWriters),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A book file the writer made a link to a file elsewhere keeps being one when its writer
// follows links: the new content goes to the file it names, through a sibling beside that file.
TEST(FollowingWriter, WritesWhereABooksLinkLeadsAndKeepsTheLink) {
  TestFolder library;
  TestFolder outside;
  const fs::path target = library / "Good.tansel";
  const fs::path real = outside / "Real.tansel";
  write_file(real, "old book");
  fs::create_symlink(real, target);
  auto writer = AtomicWriter::create(target, LinkAtTarget::Follow);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write(testing_bytes("new book")));
  ASSERT_TRUE(writer->commit());
  EXPECT_TRUE(is_link(target));
  EXPECT_EQ(fs::read_symlink(target), real);
  EXPECT_EQ(read_file(real), "new book");
  EXPECT_EQ(library.names(), kOnly({"Good.tansel"}));
  EXPECT_EQ(outside.names(), kOnly({"Real.tansel"}));
}

TEST(FollowingWriter, ALinkThatLeadsNowhereFailsAndStays) {
  TestFolder library;
  TestFolder outside;
  const fs::path target = library / "Good.tansel";
  fs::create_symlink(outside / "gone.tansel", target);
  // The refusal comes from create, before any content is offered, and the file the link names is
  // not created.
  ASSERT_FALSE(AtomicWriter::create(target, LinkAtTarget::Follow));
  EXPECT_TRUE(is_link(target));
  EXPECT_FALSE(fs::exists(outside / "gone.tansel"));
}

}  // namespace
}  // namespace tansel
