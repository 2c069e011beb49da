/*
 * Checks how a trash record is turned into JSON and back, how many days a trashed book has left,
 * and how a folder of records is scanned, sorted and answered. The first tests work on text and
 * numbers alone; the later ones use TrashFolderTest to plant record and book files in a temporary
 * folder. The writer is held to exact bytes, while the reader is expected to accept more than one
 * form.
 */
#include "trash/records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/test_folder.h"
#include "core/timestamps.h"

namespace tansel::trash {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using testing::write_file;

constexpr std::string_view kId = "a0000000-0000-4000-8000-000000000001";

// The title has non-ASCII letters and quotes and the path has a backslash, so the written text
// shows both what is escaped and what is kept as UTF-8. A fresh copy is returned on each call,
// which a test may alter.
Record sample_record() {
  library::Manifest manifest{1, std::string(kId), "L’été \"x\"", {}};
  // "words" is set before "createdAt", but the expected text has them the other way round: the
  // order of setting these keys does not carry over to the file.
  manifest.other["words"] = 12;
  manifest.other["createdAt"] = "2025-01-01T09:00:00.000Z";
  return Record{std::string(kId), "L’été \"x\"", fs::path("/home/w/Tansel/a\\b.tansel"),
                "2026-03-01T10:00:00Z", manifest};
}

TEST(TrashRecord, IsWrittenPrettyWithTheManifestNestedAndNoFinalLineBreak) {
  const auto text = write_record(sample_record());
  ASSERT_TRUE(text) << text.error().display();
  EXPECT_EQ(*text,
            "{\n"
            "  \"id\": \"a0000000-0000-4000-8000-000000000001\",\n"
            "  \"title\": \"L’été \\\"x\\\"\",\n"
            "  \"originalPath\": \"/home/w/Tansel/a\\\\b.tansel\",\n"
            "  \"trashedAt\": \"2026-03-01T10:00:00Z\",\n"
            "  \"manifest\": {\n"
            "    \"format\": 1,\n"
            "    \"id\": \"a0000000-0000-4000-8000-000000000001\",\n"
            "    \"title\": \"L’été \\\"x\\\"\",\n"
            "    \"createdAt\": \"2025-01-01T09:00:00.000Z\",\n"
            "    \"words\": 12\n"
            "  }\n"
            "}");
  // Reading the text back must give an equal record, so the escaping and the extra manifest keys
  // have to survive both ways.
  const auto back = parse_record(*text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, sample_record());
}

TEST(TrashRecord, APathThatIsNotUnicodeIsRefused) {
  Record record = sample_record();
  // The byte 0xff cannot occur in UTF-8, though a Linux file name may contain it. Writing must
  // fail, because a replaced character would make the record point to another path.
  record.original_path = fs::path("/home/w/\xff.tansel");
  const auto text = write_record(record);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().display(), "manifest: path contains invalid UTF-8 characters");
}

TEST(TrashRecord, IsReadAsAnArrayOfTheFiveValuesAndIgnoresOtherKeys) {
  // The array gives its values by position: id, title, original path, time, manifest. The object
  // has the same five in reverse order, an unknown key and trailing spaces; the id nested inside
  // "later" must not be taken for the record's own.
  const std::string manifest = R"({"format":1,"id":"x-1","title":"T"})";
  const auto from_array =
      parse_record(R"(["x-1","T","/p/T.tansel","2026-03-01T10:00:00Z",)" + manifest + "]");
  const auto from_object = parse_record(
      R"({"later":[1,{"id":2}],"manifest":)" + manifest +
      R"(,"trashedAt":"2026-03-01T10:00:00Z","originalPath":"/p/T.tansel","title":"T","id":"x-1"}  )");
  ASSERT_TRUE(from_array) << from_array.error().display();
  ASSERT_TRUE(from_object) << from_object.error().display();
  EXPECT_EQ(*from_array, *from_object);
  EXPECT_EQ(from_array->original_path, fs::path("/p/T.tansel"));
  EXPECT_EQ(from_array->manifest.title, "T");
}

TEST(TrashRecord, UnreadableFormsAreRefused) {
  const std::string manifest = R"({"format":1,"id":"x-1","title":"T"})";
  // The part shared by the rows that spoil just the id or the title, so that those have a single
  // defect each.
  const std::string good_tail = R"("originalPath":"/p","trashedAt":"t","manifest":)" + manifest;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a key missing", R"({"id":"x-1","title":"T","originalPath":"/p","trashedAt":"t"})"},
      {"a key twice", R"({"id":"x-1","id":"x-2","title":"T",)" + good_tail + "}"},
      {"a manifest key twice",
       R"({"id":"x-1","title":"T","originalPath":"/p","trashedAt":"t","manifest":{"format":1,"id":"a","id":"b","title":"T"}})"},
      {"four values", R"(["x-1","T","/p","t"])"},
      {"a title that is no text", R"({"id":"x-1","title":3,)" + good_tail + "}"},
      {"a manifest without its id",
       R"({"id":"x-1","title":"T","originalPath":"/p","trashedAt":"t","manifest":{"format":1,"title":"T"}})"},
      {"text after the value", R"({"id":"x-1","title":"T",)" + good_tail + "} x"},
      {"a number", "12"},
      {"nesting past the limit", std::string(300, '[') + std::string(300, ']')},
  };
  for (const auto& c : cases) {
    const auto record = parse_record(c.text);
    EXPECT_FALSE(record) << c.what;
    // error() has a meaning on a failed result alone, so a row that parses by mistake is reported
    // above and goes no further.
    if (!record) {
      EXPECT_TRUE(record.error().display().starts_with("manifest: ")) << c.what;
    }
  }
}

TEST(TrashDaysLeft, CountsWholeDaysRoundedUpUntilTheThirtyAreOver) {
  const std::string trashed = "2026-03-01T10:00:00Z";
  const std::uint64_t t = *parse_iso_utc(trashed);
  // A started day counts as a whole one. After 86'399 seconds a little over 29 days remain, which
  // reads 30; one second later exactly 29 remain. At 2'592'000 seconds the thirty days are over,
  // and any later time stays at 0 instead of wrapping below it.
  const struct {
    std::uint64_t seconds_since;
    std::uint64_t days;
  } cases[] = {{0, 30}, {86'399, 30}, {86'400, 29}, {2'591'999, 1}, {2'592'000, 0}, {9'000'000, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(days_left(trashed, t + c.seconds_since), c.days) << c.seconds_since;
  }
  // A time with milliseconds does not parse: it counts from 1970.
  EXPECT_EQ(days_left("2026-03-01T10:00:00.000Z", t), 0u);
  // A clock before 1970 reads 0.
  EXPECT_EQ(days_left(trashed, 0), (t + kKeptSeconds + kDaySeconds - 1) / kDaySeconds);
}

class TrashFolderTest : public ::testing::Test {
 protected:
  fs::path trash() const { return folder_ / "trash"; }

  // A record named `file_name` for `id`, with its book file unless `with_book` is false.
  void put(std::string_view file_name, std::string_view id, std::string_view trashed_at,
           bool with_book = true) {
    // The record goes by file_name but the book file by id, so a test can make the two disagree.
    // The folder comes into being here, and a test that does not call put or create it has no
    // trash at all.
    fs::create_directories(trash());
    Record record{std::string(id), "Book " + std::string(id), "/lib/x.tansel",
                  std::string(trashed_at), library::Manifest{1, std::string(id), "M", {}}};
    // The manifest's title is "M" and the record's begins with "Book", so a mix-up of the two
    // would show in the answer.
    write_file(trash() / std::string(file_name), *write_record(record));
    if (with_book) write_file(book_file_in(trash(), id), "book");
  }

  // Returns the ids in list order. The tests pass 0 as the time because they compare ids and
  // order, not the days left.
  std::vector<std::string> listed_ids(std::uint64_t now) const {
    std::vector<std::string> ids;
    for (const TrashItem& item : list_trash(trash(), now)) ids.push_back(item.id);
    return ids;
  }

  TestFolder folder_;
};

TEST_F(TrashFolderTest, AMissingFolderListsNothing) {
  EXPECT_TRUE(scan_trash(trash()).empty());
  // No trash answers as an empty array, the same shape as a list with items.
  EXPECT_EQ(serialize_trash_items(list_trash(trash(), 100)), "[]");
}

TEST_F(TrashFolderTest, TheScanTakesOnlyRecordsWithTheirBookFileBeside) {
  put("a-1.json", "a-1", "2026-03-01T10:00:00Z");
  put("other-name.json", "b-2", "2026-03-01T10:00:00Z");  // listed under the id inside
  // This record and the next two do have their book files, so it is the record's file name that
  // rules them out: the ending must be exactly ".json", with something before it.
  put("c-3.JSON", "c-3", "2026-03-01T10:00:00Z");
  put(".json", "d-4", "2026-03-01T10:00:00Z");
  put(".e-5.json.writing", "e-5", "2026-03-01T10:00:00Z");
  put("f-6.json", "f-6", "2026-03-01T10:00:00Z", false);
  put("g-7.json", "g-7", "2026-03-01T10:00:00Z", false);
  fs::create_directories(book_file_in(trash(), "g-7"));  // a folder is no book file
  put("h 8.json", "h 8", "2026-03-01T10:00:00Z");        // not a safe id
  fs::create_directories(trash() / "i-9.json");          // a folder named like a record
  // The book file beside it is in order, so the record's content is the reason it is passed over,
  // and the scan goes on without an error.
  write_file(trash() / "j-10.json", "{ not json");
  write_file(book_file_in(trash(), "j-10"), "book");

  EXPECT_EQ(listed_ids(0), (std::vector<std::string>{"a-1", "b-2"}));
  EXPECT_TRUE(fs::exists(trash() / "c-3.JSON"));  // passed over, never removed
}

TEST_F(TrashFolderTest, TheListIsNewestFirstThenByIdAndUnparsableTimesLast) {
  put("b.json", "b", "2026-03-02T00:00:00Z");
  put("ab.json", "ab", "2026-03-05T00:00:00Z");
  put("a.json", "a", "2026-03-05T00:00:00Z");
  put("c.json", "c", "not a time");
  put("aa.json", "aa", "2026-03-05T00:00:00Z");
  // a, aa and ab share the latest time and are ordered by id; b is three days older; c has a time
  // that does not parse and comes after all the dated ones.
  EXPECT_EQ(listed_ids(0), (std::vector<std::string>{"a", "aa", "ab", "b", "c"}));
}

TEST_F(TrashFolderTest, ItemsAreAnsweredCompactWithoutTheOriginalPath) {
  put("a-1.json", "a-1", "2026-03-01T10:00:00Z");
  // Exactly one day later, hence 29 days left in the answer.
  const std::uint64_t now = *parse_iso_utc("2026-03-01T10:00:00Z") + 86'400;
  EXPECT_EQ(serialize_trash_items(list_trash(trash(), now)),
            R"([{"id":"a-1","title":"Book a-1","manifest":{"format":1,"id":"a-1","title":"M"},)"
            R"("trashedAt":"2026-03-01T10:00:00Z","daysLeft":29}])");
}

}  // namespace
}  // namespace tansel::trash
