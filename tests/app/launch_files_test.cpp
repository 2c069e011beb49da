/*
 * Checks how launch arguments are sorted into books, manuscripts and the rest, first by the name
 * alone and then against files on disk. The second part works inside a folder made for each test,
 * because relative arguments are looked up from the current directory; the fixture returns to the
 * previous one before it removes that folder.
 */
#include "app/launch_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tansel::app {
namespace {

namespace fs = std::filesystem;

TEST(LaunchFileKind, ByTheExtensionOfTheNameWithoutRegardToCase) {
  // A name whose only dot comes first, such as .md, has no extension, while .hidden.md has one. A
  // closing slash leaves no file name, and bytes that are not UTF-8 must simply give Other.
  const struct {
    const char* argument;
    LaunchFileKind kind;
  } cases[] = {
      {"Novel.TANSEL", LaunchFileKind::Book},
      {"dir/book.tansel", LaunchFileKind::Book},
      {"Notes.Md", LaunchFileKind::Manuscript},
      {"a.odt", LaunchFileKind::Manuscript},
      {"a.TXT", LaunchFileKind::Manuscript},
      {"a.Docx", LaunchFileKind::Manuscript},
      {"old.draft.md", LaunchFileKind::Manuscript},
      {".hidden.md", LaunchFileKind::Manuscript},
      {".md", LaunchFileKind::Other},
      {"dir/.tansel", LaunchFileKind::Other},
      {"a.markdown", LaunchFileKind::Other},
      {"b.rtf", LaunchFileKind::Other},
      {"a.doc", LaunchFileKind::Other},
      {"tansel", LaunchFileKind::Other},
      {"--MCP", LaunchFileKind::Other},
      {"a.", LaunchFileKind::Other},
      {"a.md/", LaunchFileKind::Other},
      {"md.dir/readme", LaunchFileKind::Other},
      {"a.\xff\xfe", LaunchFileKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(launch_file_kind(c.argument), c.kind) << c.argument;
}

class OpenedFileFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("launch-files-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  void file(const fs::path& path) {
    fs::create_directories(root_ / path.parent_path());
    std::ofstream(root_ / path) << "x";
  }

  fs::path previous_, root_;
};

TEST_F(OpenedFileFilter, KeepsExistingFilesAsGivenInCommandLineOrder) {
  for (const char* name : {"Novel.TANSEL", "Notes.Md", ".md", "a.markdown", "b.rtf", "two.tansel",
                           "c.txt", "sub/d.docx"}) {
    file(name);
  }
  // A folder with a book's extension, to be left out because it is not a file.
  fs::create_directories(root_ / "d.tansel");
  fs::create_symlink(root_ / "c.txt", root_ / "link.odt");
  // A link that leads nowhere is left out, while link.odt, whose target exists, is kept.
  fs::create_symlink(root_ / "gone.txt", root_ / "dangling.md");
  const std::string absolute_book = (root_ / "two.tansel").string();

  PendingOpen pending;
  for (const std::string argument :
       {"--MCP", "Novel.TANSEL", "Notes.Md", ".md", "a.markdown", "b.rtf", "d.tansel", "x.docx",
        absolute_book.c_str(), "./c.txt", "link.odt", "dangling.md", "sub/../sub/d.docx"}) {
    opened_file_filter(pending, argument);
  }

  // Paths compare by their spelling, so "./c.txt" and "sub/../sub/d.docx" must come through
  // without being tidied or made absolute.
  const std::vector<fs::path> books = {"Novel.TANSEL", absolute_book};
  const std::vector<fs::path> documents = {"Notes.Md", "./c.txt", "link.odt", "sub/../sub/d.docx"};
  EXPECT_EQ(pending.books, books);
  EXPECT_EQ(pending.documents, documents);
}

}  // namespace
}  // namespace tansel::app
