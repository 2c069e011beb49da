/*
 * Checks how a book title becomes a file name, and how a free path is found for it. safe_file_name
 * cleans and shortens the title, replace_unsafe_chars is the plain replacement without folding or
 * trimming, and free_book_path adds the ending and, if needed, a number. Finding a path reserves
 * nothing: it stays free until a file is written there.
 */
#include "library/file_names.h"

#include <gtest/gtest.h>

#include "core/atomic_file.h"
#include "core/test_folder.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using testing::write_file;

// Builds titles of an exact length; the count is in pieces, so a multi-byte character passed as
// the piece counts once.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct NameCase {
  std::string title;
  std::string name;
};

TEST(SafeFileName, FollowsEveryRule) {
  // Two limits apply, 80 characters and 200 bytes, and cuts fall between characters: 66 characters
  // of 3 bytes make 198 bytes and a 67th would make 201, while 50 of 4 bytes fill the 200 exactly.
  // Trailing spaces and dots are removed after the cut too, so 79 x's, a space and a y end as 79
  // x's. Reserved device names match in either case, but only as the whole name.
  const NameCase cases[] = {
      {"My Book", "My Book"},
      {"  A   tale\tof  two  ", "A tale of two"},
      {"What?", "What"},
      {"a/b:c", "a b c"},
      {"a\\b*c<d>e|f\"g", "a b c d e f g"},
      {"Chapter 1...", "Chapter 1"},
      {"Le \xC2\xAB roman \xC2\xBB", "Le \xC2\xAB roman \xC2\xBB"},
      {"", "Untitled"},
      {"   ", "Untitled"},
      {"...", "Untitled"},
      {". . .", "Untitled"},
      {"con", "con book"},
      {"Lpt9", "Lpt9 book"},
      {"NUL", "NUL book"},
      {"COM10", "COM10"},
      {"CON.txt", "CON.txt"},
      {"console", "console"},
      {".hidden", ".hidden"},
      {"a?b", "a b"},
      {"a*b", "a b"},
      // C0 and C1 controls and DEL become spaces, which then fold away.
      {"x\x01y\x7Fz\xC2\x85w\xC2\x9Fv", "x y z w v"},
      // Unicode white space: no-break, ideographic, narrow no-break space and line separator.
      {"a\xC2\xA0"
       "b\xE3\x80\x80"
       "c\xE2\x80\xAF"
       "d\xE2\x80\xA8"
       "e",
       "a b c d e"},
      {repeat("x", 100), repeat("x", 80)},
      {repeat("x", 79) + " y", repeat("x", 79)},
      {repeat("x", 79) + "...", repeat("x", 79)},
      {repeat("\xC3\xA9", 81), repeat("\xC3\xA9", 80)},
      // 80 CJK characters are 240 bytes: cut to 66 whole characters (198 bytes).
      {repeat("\xE6\x9B\xB8", 80), repeat("\xE6\x9B\xB8", 66)},
      {repeat("\xF0\x9F\x93\x96", 80), repeat("\xF0\x9F\x93\x96", 50)},
      {"x" + repeat("\xE6\x9B\xB8", 79), "x" + repeat("\xE6\x9B\xB8", 66)},
      // A broken UTF-8 sequence becomes the replacement character.
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(safe_file_name(title), name) << title;
}

TEST(ReplaceUnsafeChars, ReplacesEachForbiddenCharacterByOneSpace) {
  EXPECT_EQ(replace_unsafe_chars("a/b\\c*d:e?f\"g<h>i|j"), "a b c d e f g h i j");
  EXPECT_EQ(replace_unsafe_chars("\t\n\x1F"), "   ");
  // Each control becomes one space even when it takes two bytes in UTF-8; the no-break space is no
  // control and stays.
  EXPECT_EQ(replace_unsafe_chars("\x7F\xC2\x80\xC2\x9F\xC2\xA0"), "   \xC2\xA0");
  EXPECT_EQ(replace_unsafe_chars("  keep  spaces "), "  keep  spaces ");
}

TEST(FreeBookPath, AddsANumberWhileTheNameIsTaken) {
  TestFolder folder;
  EXPECT_EQ(free_book_path(folder.path(), "My Book"), folder / "My Book.tansel");
  write_file(folder / "My Book.tansel", "");
  EXPECT_EQ(free_book_path(folder.path(), "My Book"), folder / "My Book 2.tansel");
  // A folder takes a name just as a file does, so the number moves on to 3.
  fs::create_directory(folder / "My Book 2.tansel");
  EXPECT_EQ(free_book_path(folder.path(), "My Book"), folder / "My Book 3.tansel");
}

TEST(FreeBookPath, TitlesThatDifferOnlyInReplacedCharactersShareAName) {
  TestFolder folder;
  const fs::path first = free_book_path(folder.path(), "a?b");
  write_file(first, "");
  EXPECT_EQ(first, folder / "a b.tansel");
  EXPECT_EQ(free_book_path(folder.path(), "a*b"), folder / "a b 2.tansel");
}

TEST(FreeBookPath, ADanglingLinkCountsAsFree) {
  TestFolder folder;
  // The target does not exist, and a check that follows the link therefore finds nothing at this
  // path.
  fs::create_symlink(folder / "nowhere", folder / "Night.tansel");
  EXPECT_EQ(free_book_path(folder.path(), "Night"), folder / "Night.tansel");
}

// The longest names still leave room for the hidden sibling of a numbered book file.
TEST(FreeBookPath, TheLongestNamesStillGiveAWritableBookFile) {
  TestFolder folder;
  for (const std::string& title :
       {repeat("\xE6\x9B\xB8", 80), repeat("\xF0\x9F\x93\x96", 80), repeat("x", 80)}) {
    const fs::path first = free_book_path(folder.path(), title);
    ASSERT_TRUE(write_atomic(first, std::string_view("book"))) << first;
    // The first file now exists, so this name gets " 2" as well. With 200 bytes of title, the
    // number, ".tansel" and a sibling of the form ".name.writing", that is 200 + 2 + 7 + 9 = 218
    // bytes, below the usual limit of 255.
    const fs::path second = free_book_path(folder.path(), title);
    ASSERT_TRUE(write_atomic(second, std::string_view("book"))) << second;
    EXPECT_NE(first, second);
  }
}

}  // namespace
}  // namespace tansel::library
