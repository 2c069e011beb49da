/*
 * Checks how manifests, index entries and whole indexes turn into JSON text and back. Fixture
 * files hold the expected bytes, so key order, spacing and escapes count as much as the values.
 * The manifest tests come first because an index entry carries a manifest: its rules on required,
 * repeated and unknown keys apply again inside the index. Refusals compare the whole message,
 * except where the JSON reader words it.
 */
#include "library/records.h"

#include <gtest/gtest.h>

#include "core/test_folder.h"

namespace tansel::library {
namespace {

using testing::read_file;

// TANSEL_FIXTURES is a macro from the build that gives the fixture folder, so the tests do not
// depend on the directory they run from.
std::string fixture(const std::string& name) {
  return read_file(std::string(TANSEL_FIXTURES) + "/records/" + name);
}

// ASSERT_ macros need a function returning void, so a parse error is recorded with ADD_FAILURE and
// an empty Manifest is returned; the calling test then goes on and usually fails its own
// comparisons as well.
Manifest parsed_manifest(std::string_view text) {
  auto manifest = parse_manifest(text);
  if (!manifest) ADD_FAILURE() << manifest.error().display();
  return manifest.value_or(Manifest{});
}

// One received text must give both written forms, and reading the pretty form again must give an
// equal manifest, so writing loses nothing.
TEST(Manifest, WritesTheFixedKeysFirstThenTheOthersSortedInBothForms) {
  const Manifest manifest = parsed_manifest(fixture("manifest-received.json"));
  EXPECT_EQ(write_manifest(manifest, JsonStyle::Pretty), fixture("manifest-pretty.json"));
  EXPECT_EQ(write_manifest(manifest, JsonStyle::Compact), fixture("manifest-compact.json"));
  EXPECT_EQ(parsed_manifest(fixture("manifest-pretty.json")), manifest);
}

// Keys other than format, id and title land in `other` and are written after those three in sorted
// order: zeta arrives before alpha here and leaves after it.
TEST(Manifest, KeepsUnknownKeysWithTheirValues) {
  const Manifest manifest =
      parsed_manifest(R"({"title": "B", "zeta": 1, "format": 1, "alpha": true, "id": "x"})");
  EXPECT_EQ(write_manifest(manifest, JsonStyle::Compact),
            R"({"format":1,"id":"x","title":"B","alpha":true,"zeta":1})");
  EXPECT_EQ(manifest.other.at("zeta"), 1);
}

// Only the manifest's own keys at its top level must be unique. Of a repeated foreign key the last
// value stays, so foo is 2, and the two titles inside caret do not count as the book's title.
TEST(Manifest, AcceptsRepeatedKeysThatAreNotItsOwn) {
  const Manifest manifest = parsed_manifest(
      R"({"format":1,"id":"x","title":"B","foo":1,"foo":2,"caret":{"title":1,"title":2}})");
  EXPECT_EQ(manifest.other.at("foo"), 2);
  EXPECT_EQ(manifest.title, "B");
}

// A text that must not parse, with the complete message expected for it.
struct Refusal {
  std::string text;
  std::string message;
};

// Each text breaks one rule, so the message can name just one field. For format the number must be
// whole and fit 32 unsigned bits: 4294967296 is 2 to the power of 32, one more than the largest
// value allowed. A null title counts as the wrong type, not as missing.
TEST(Manifest, RefusesMissingRepeatedAndIllTypedFixedKeys) {
  const Refusal cases[] = {
      {R"({"format":1,"id":"x"})", "manifest: missing field `title`"},
      {R"({"id":"x","title":"B"})", "manifest: missing field `format`"},
      {R"({"format":1,"title":"B"})", "manifest: missing field `id`"},
      {R"({"format":"1","id":"x","title":"B"})",
       "manifest: invalid type for `format`: expected an unsigned 32-bit integer"},
      {R"({"format":-1,"id":"x","title":"B"})",
       "manifest: invalid type for `format`: expected an unsigned 32-bit integer"},
      {R"({"format":1.5,"id":"x","title":"B"})",
       "manifest: invalid type for `format`: expected an unsigned 32-bit integer"},
      {R"({"format":4294967296,"id":"x","title":"B"})",
       "manifest: invalid type for `format`: expected an unsigned 32-bit integer"},
      {R"({"format":1,"id":7,"title":"B"})", "manifest: invalid type for `id`: expected a string"},
      {R"({"format":1,"id":"x","title":null})",
       "manifest: invalid type for `title`: expected a string"},
      {R"({"format":1,"id":"x","title":"B","title":"C"})", "manifest: duplicate field `title`"},
      {R"({"format":1,"format":1,"id":"x","title":"B"})", "manifest: duplicate field `format`"},
      {R"({"id":"x","format":1,"id":"y","title":"B"})", "manifest: duplicate field `id`"},
      {R"(["format",1])", "manifest: invalid type: expected a manifest object"},
  };
  for (const auto& [text, message] : cases) {
    const auto manifest = parse_manifest(text);
    // Stops the test here, since there is no error to ask for when the text parsed.
    ASSERT_FALSE(manifest) << text;
    EXPECT_EQ(manifest.error().display(), message) << text;
  }
}

TEST(Manifest, ReportsTheReadersMessageForTextThatIsNotJson) {
  // Nothing at all, an object cut short, a trailing comma, and a byte that can never occur in
  // UTF-8.
  for (const std::string_view text : {"", "{", R"({"format":1,})", "\xFF"}) {
    const auto manifest = parse_manifest(text);
    ASSERT_FALSE(manifest) << text;
    EXPECT_EQ(manifest.error().kind(), AppError::Kind::Json);
    // Only the start is compared; what follows is the JSON reader's own description.
    EXPECT_TRUE(manifest.error().display().starts_with("manifest: parse error")) << text;
  }
}

TEST(Index, ReadsAndWritesLibraryJsonByteForByte) {
  const auto index = parse_index(fixture("index-pretty.json"));
  ASSERT_TRUE(index) << index.error().display();
  ASSERT_EQ(index->books.size(), 2u);
  EXPECT_TRUE(index->books[1].too_new);
  EXPECT_EQ(index->books[1].path, "/media/stick/Later.tansel");
  EXPECT_EQ(write_index(*index, JsonStyle::Pretty), fixture("index-pretty.json"));
  EXPECT_EQ(write_index(*index, JsonStyle::Compact), fixture("index-compact.json"));
  // write_entries gives the bare list, without the object that holds version and books around it.
  EXPECT_EQ(write_entries(index->books, JsonStyle::Compact),
            R"([{"id":"0b9e6c52-4a57-4f0e-9c3a-8d1f2e3a4b5c","path":)"
            R"("/home/writer/Documents/Tansel/Nuit d’été.tansel","manifest":{"format":1,)"
            R"("id":"0b9e6c52-4a57-4f0e-9c3a-8d1f2e3a4b5c","title":"Nuit d’été","schema":3,)"
            R"("words":0},"missing":false,"tooNew":false},{"id":)"
            R"("c1d2e3f4-0000-4000-8000-000000000001","path":"/media/stick/Later.tansel",)"
            R"("manifest":{"format":2,"id":"c1d2e3f4-0000-4000-8000-000000000001",)"
            R"("title":"Later","future":{"a":[],"z":"\u0001"}},"missing":true,"tooNew":true}])");
}

// The `books` key has to be written even when there is nothing to list, because parse_index
// refuses an index without it.
TEST(Index, AnEmptyLibraryHasAnEmptyBooksList) {
  EXPECT_EQ(write_index(Index{}, JsonStyle::Pretty), fixture("index-empty.json"));
  const auto index = parse_index(fixture("index-empty.json"));
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->books.empty());
}

// Absent flags read as false and are then written out. Unknown keys of the index and of an entry,
// here extra and colour, are lost on writing, unlike those of a manifest.
TEST(Index, DefaultsTheFlagsAndDropsUnknownKeysOfAnEntry) {
  const auto index = parse_index(
      R"({"version":1,"extra":0,"books":[{"id":"a","path":"/b/A.tansel","colour":"red",)"
      R"("manifest":{"format":1,"id":"a","title":"A"}}]})");
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_FALSE(index->books[0].missing);
  EXPECT_FALSE(index->books[0].too_new);
  EXPECT_EQ(write_index(*index, JsonStyle::Compact),
            R"({"version":1,"books":[{"id":"a","path":"/b/A.tansel","manifest":{"format":1,)"
            R"("id":"a","title":"A"},"missing":false,"tooNew":false}]})");
}

// No entry is skipped to save the others: a good first book does not help when the second lacks
// its manifest. Errors of the index and its entries carry the same "manifest: " prefix as those of
// a manifest.
TEST(Index, OneBadEntryFailsTheWholeIndex) {
  // A valid entry, put in front of a bad one to show that the reader goes past the first book.
  const std::string entry_a =
      R"({"id":"a","path":"/A","manifest":{"format":1,"id":"a","title":"A"}})";
  const Refusal cases[] = {
      {R"({"books":[]})", "manifest: missing field `version`"},
      {R"({"version":1})", "manifest: missing field `books`"},
      {R"({"version":1,"books":{}})", "manifest: invalid type for `books`: expected a list"},
      {R"({"version":1,"books":[)" + entry_a + R"(,{"id":"b","path":"/B"}]})",
       "manifest: missing field `manifest`"},
      {R"({"version":1,"books":[{"id":"a","manifest":{"format":1,"id":"a","title":"A"}}]})",
       "manifest: missing field `path`"},
      {R"({"version":1,"books":[{"id":"a","path":"/A","missing":"no",)"
       R"("manifest":{"format":1,"id":"a","title":"A"}}]})",
       "manifest: invalid type for `missing`: expected a boolean"},
      {R"({"version":1,"books":[{"id":"a","path":"/A",)"
       R"("manifest":{"format":1,"id":"a","id":"b","title":"A"}}]})",
       "manifest: duplicate field `id`"},
      {R"({"version":1,"books":[{"id":"a","path":"/A","path":"/B",)"
       R"("manifest":{"format":1,"id":"a","title":"A"}}]})",
       "manifest: duplicate field `path`"},
      {R"({"version":1,"version":1,"books":[]})", "manifest: duplicate field `version`"},
  };
  for (const auto& [text, message] : cases) {
    const auto index = parse_index(text);
    ASSERT_FALSE(index) << text;
    EXPECT_EQ(index.error().display(), message) << text;
  }
}

// A file name on Linux may be any bytes, but JSON text must be Unicode. Such a path is refused
// instead of being altered, since an altered path would no longer lead to the file.
TEST(Entry, APathThatIsNotUnicodeTextCannotBeWritten) {
  Entry entry{"a", "/books/\xFF\xFE.tansel", Manifest{1, "a", "A", {}}, false, false};
  const auto written = write_entry(entry, JsonStyle::Compact);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().display(), "manifest: path contains invalid UTF-8 characters");
  Index index;
  index.books.push_back(entry);
  // One entry that cannot be written fails the whole index, so no index comes out with a book
  // silently left out.
  EXPECT_FALSE(write_index(index, JsonStyle::Pretty));
}

}  // namespace
}  // namespace tansel::library
