/*
 * Checks how book archives, which are ZIP files, are created, read back, rewritten and carried
 * over from an older file. Most tests put a fixture or a small archive in their own temporary
 * folder, patch bytes at known ZIP header offsets if needed, make one library call, and then read
 * the file again to compare names, header fields and raw entry bytes. The last argument of
 * write_book_archive selects strict (false) or lenient (true) treatment of old entries that cannot
 * be kept. Failures are compared by their displayed text, and usually the file must be byte for
 * byte what it was before.
 */
#include "library/book_archive.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "core/ids.h"
#include "core/kill_loop.h"
#include "core/test_folder.h"
#include "library/zip_bytes.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using testing::central_record;
using testing::entry_names;
using testing::put_le;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

// Shared by the manifests that manifest() builds, so a duplicate can be shown to have received a
// different id.
constexpr std::string_view kId = "0b9e6c52-4a57-4f0e-9c3a-8d1f2e3a4b5c";

// The span borrows the characters without copying them, so the text must outlive each use of the
// span. String literals satisfy this; a std::string has to stay alive and unmodified.
std::span<const std::uint8_t> view(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies byte for byte with no decoding, so it also suits content that is not valid text.
std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The two extra fields in `other` show whether a rewrite preserves what it does not interpret. The
// .120 milliseconds matter: the duplicate test expects exactly one millisecond less.
Manifest manifest(std::string title, std::uint32_t format = 1) {
  Manifest out{format, std::string(kId), std::move(title), {}};
  out.other["updatedAt"] = "2025-03-01T10:00:00.120Z";
  out.other["foo"] = {{"kept", true}};
  return out;
}

// TANSEL_FIXTURES is a macro naming the fixture folder. The file is read anew on each call, so
// callers may change the returned string freely.
std::string fixture(const std::string& name) {
  return read_file(std::string(TANSEL_FIXTURES) + "/archive/" + name);
}

// A book file written by another ZIP program, with foreign entries and an old journal.
fs::path foreign_book(const TestFolder& folder) {
  // The fixture is copied into the test's folder, so saves and deliberate damage do not touch the
  // original.
  const fs::path path = folder / "Foreign.tansel";
  write_file(path, fixture("foreign.tansel"));
  return path;
}

// Gives a braced list the type that folder.names() is compared with. The call's parentheses also
// keep the commas inside the list from splitting the arguments of a test macro.
std::set<std::string> only(std::initializer_list<std::string> names) {
  return names;
}

// Returns the tool's listing, with its error output mixed in so that a failed expectation can
// print it. The path stands in single quotes, so it must not contain one itself.
std::string zipinfo(const fs::path& path) {
  const std::string command = "zipinfo '" + path.string() + "' 2>&1";
  // pclose runs when the pointer goes out of scope. If popen fails the pointer is null, the
  // deleter is not called, the loop below is skipped and the result is empty.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  // A line longer than the buffer arrives in several pieces, which the appending joins again.
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

// The save mixes three sources: the fixed entries, one journal given by the caller, and the extras
// of the old file. The extras follow in the order asserted below, with abc before notes and zzz.
TEST(BookArchive, WritesTheFixedEntriesThenTheNamedOnesThenTheCarriedOnes) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  // Taken before the save, because the file at this path is replaced and the carried entries are
  // compared with the old bytes.
  const std::string old_bytes = read_file(book);
  const NamedEntry named[] = {{"journals/new.loro", view("mine")}};
  ASSERT_TRUE(write_book_archive(book, manifest("Nuit"), view("snapshot-v2"), named, false));

  const std::string bytes = read_file(book);
  // The list is checked as a whole, so a duplicate or an unexpected entry fails the test as well
  // as a wrong order.
  EXPECT_EQ(entry_names(bytes),
            (std::vector<std::string>{"mimetype", "manifest.json", "book.loro", "journals/new.loro",
                                      "journals/abc.loro", "notes/x.txt", "journals/zzz.loro"}));
  // The writer's own entries: 1980-01-01 00:00, regular file 644, stored but the manifest.
  for (const std::string name : {"mimetype", "manifest.json", "book.loro", "journals/new.loro"}) {
    const auto record = central_record(bytes, name);
    // In ZIP, method 8 is deflate and 0 is stored without compression.
    EXPECT_EQ(record.method, name == "manifest.json" ? 8 : 0) << name;
    // The date is the high half: year 1980 counts as 0, month 1 shifted by 5 is 32, and day 1
    // makes 33, or 0x21. The low half is the time, here midnight.
    EXPECT_EQ(record.dos_time_and_date, 0x0021'0000u) << name;
    // The Unix mode occupies the upper 16 bits; octal 0100644 is a regular file with rw-r--r--.
    EXPECT_EQ(record.external_attributes, 0100644u << 16) << name;
  }
  // As this entry is stored, its raw bytes are its content and can be compared without
  // decompressing.
  EXPECT_EQ(central_record(bytes, "mimetype").raw_data(bytes), "application/x-tansel");
  // The carried entries: the same compressed bytes, method, checksum and date.
  for (const std::string name : {"journals/abc.loro", "notes/x.txt", "journals/zzz.loro"}) {
    const auto before = central_record(old_bytes, name);
    const auto after = central_record(bytes, name);
    // Offsets differ between the two files, so each record must read from the bytes it was found
    // in.
    EXPECT_EQ(after.raw_data(bytes), before.raw_data(old_bytes)) << name;
    EXPECT_EQ(after.method, before.method) << name;
    EXPECT_EQ(after.crc, before.crc) << name;
    EXPECT_EQ(after.dos_time_and_date, before.dos_time_and_date) << name;
    EXPECT_EQ(after.external_attributes, before.external_attributes) << name;
  }
  // Makes sure at least one carried entry really is compressed; otherwise the raw comparison would
  // prove nothing about deflated data.
  EXPECT_EQ(central_record(bytes, "notes/x.txt").method, 8);
}

// A second opinion from an independent ZIP reader, so that an error shared by the writer and the
// test helpers would still show.
TEST(BookArchive, ZipinfoShowsTheStoredMarkerFirstAndTheCarriedEntryAsItWas) {
  // The shell's `command -v` exits with a non-zero status when the tool is not installed, and the
  // test is then skipped, not failed.
  if (std::system("command -v zipinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zipinfo";
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  ASSERT_TRUE(write_book_archive(book, manifest("Nuit"), view("snapshot-v2"), {}, false));
  const std::string listing = zipinfo(book);
  const auto line_of = [&](const std::string& name) {
    // The name is matched at the end of its line, with the space before it, so a longer name
    // ending in the same letters does not match.
    const std::size_t end = listing.find(" " + name + "\n");
    if (end == std::string::npos) return std::string("(missing)");
    // On the first line rfind yields npos, and npos + 1 wraps to 0, so the line then starts at the
    // beginning of the listing and has length `end`.
    return listing.substr(listing.rfind('\n', end) + 1, end - listing.rfind('\n', end) - 1);
  };
  EXPECT_TRUE(line_of("mimetype").starts_with("-rw-r--r--")) << listing;
  // 20 is the length of "application/x-tansel": 11 letters, the slash and 8 more characters.
  // "stor" means uncompressed.
  EXPECT_NE(line_of("mimetype").find("       20 b- stor 80-Jan-01 00:00"), std::string::npos)
      << listing;
  EXPECT_NE(line_of("manifest.json").find("defN 80-Jan-01 00:00"), std::string::npos) << listing;
  EXPECT_NE(line_of("book.loro").find("stor 80-Jan-01 00:00"), std::string::npos) << listing;
  // This date comes from the old file, unlike the fixed 1980 date of the entries written anew.
  EXPECT_NE(line_of("notes/x.txt").find("defN 20-May-17 10:30"), std::string::npos) << listing;
  EXPECT_LT(listing.find(" mimetype\n"), listing.find(" manifest.json\n"));
}

// A book created where no file existed must come back with equal manifest and snapshot, and hold
// the three fixed entries and nothing more.
TEST(BookArchive, ReadsBackWhatItWrote) {
  TestFolder folder;
  const fs::path book = folder / "Nuit.tansel";
  ASSERT_TRUE(create_book_archive(book, manifest("Nuit"), view("snapshot")));
  const auto read = read_book_snapshot(book);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->manifest, manifest("Nuit"));
  EXPECT_EQ(text_of(read->snapshot), "snapshot");
  EXPECT_EQ(entry_names(read_file(book)),
            (std::vector<std::string>{"mimetype", "manifest.json", "book.loro"}));
  // The manifest inside is the pretty form.
  EXPECT_EQ(open_book_manifest(book), manifest("Nuit"));
  // A leftover temporary file would show up here as a second name.
  EXPECT_EQ(folder.names(), only({"Nuit.tansel"}));
}

// The old file already has journals/abc.loro. If the carry did not skip names the caller supplies,
// the archive would hold that name twice.
TEST(BookArchive, AGivenEntryReplacesTheOldEntryOfThatName) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  const NamedEntry named[] = {{"journals/abc.loro", view("new journal")}};
  ASSERT_TRUE(write_book_archive(book, manifest("Nuit"), view("s"), named, false));
  const std::string bytes = read_file(book);
  const auto names = entry_names(bytes);
  EXPECT_EQ(std::count(names.begin(), names.end(), "journals/abc.loro"), 1);
  EXPECT_EQ(read_book_entry(book, "journals/abc.loro").map(text_of), "new journal");
  EXPECT_EQ(std::count(names.begin(), names.end(), "book.loro"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "mimetype"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "manifest.json"), 1);
}

// The steps run one after another on the same file, and after each the entry is compared with the
// fixture, not with the previous step. A small change that one step introduced could therefore not
// go unnoticed as the new normal.
TEST(BookArchive, AForeignEntrySurvivesSavesRenamesAndDuplicatesByteForByte) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  const auto original = central_record(fixture("foreign.tansel"), "notes/x.txt");
  const std::string original_raw = original.raw_data(fixture("foreign.tansel"));
  const auto unchanged = [&] {
    const std::string bytes = read_file(book);
    const auto now = central_record(bytes, "notes/x.txt");
    EXPECT_EQ(now.raw_data(bytes), original_raw);
    EXPECT_EQ(now.crc, original.crc);
    EXPECT_EQ(now.dos_time_and_date, original.dos_time_and_date);
  };
  // From the second round on, the old file is one our own writer produced, so carrying is tested
  // on its output too.
  for (int save = 0; save < 3; ++save) {
    ASSERT_TRUE(write_book_archive(book, manifest("Nuit"), view("s"), {}, false));
    unchanged();
  }
  const auto renamed = rewrite_manifest_title(book, false, "Jour");
  ASSERT_TRUE(renamed) << renamed.error().display();
  EXPECT_EQ(renamed->title, "Jour");
  // A rename changes the title alone: updatedAt keeps its old value, as does the field foo.
  EXPECT_EQ(renamed->other, manifest("Nuit").other);
  unchanged();

  const auto copy =
      rewrite_manifest_for_copy(book, false, "Jour (copie)", "2025-04-01T08:00:00.000Z");
  ASSERT_TRUE(copy) << copy.error().display();
  EXPECT_NE(copy->id, kId);
  EXPECT_TRUE(check_id(copy->id));
  EXPECT_EQ(copy->title, "Jour (copie)");
  EXPECT_EQ(copy->other.at("createdAt"), "2025-04-01T08:00:00.000Z");
  // The duplicate is dated one millisecond before its source, .120 becoming .119, while createdAt
  // takes the time passed in.
  EXPECT_EQ(copy->other.at("updatedAt"), "2025-03-01T10:00:00.119Z");
  EXPECT_EQ(copy->other.at("foo"), manifest("Nuit").other.at("foo"));
  // What the call returned must also be what it wrote.
  EXPECT_EQ(open_book_manifest(book), *copy);
  unchanged();

  const auto reassigned = reassign_book_id(book);
  ASSERT_TRUE(reassigned);
  EXPECT_NE(reassigned->id, copy->id);
  unchanged();
  // Three manifest rewrites later, the snapshot is still the one from the last full save.
  EXPECT_EQ(read_book_snapshot(book).map([](const BookSnapshot& s) { return text_of(s.snapshot); }),
            "s");
}

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
  // then makes the C library take up the new zone. The zone belongs to the whole process, so tests
  // that rely on local time must not run beside this one in other threads.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Runs on early exits too, such as a failed ASSERT, so the zone does not leak into later tests.
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // A copy would restore the zone a second time, possibly after someone else had set it.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  // Empty when TZ was not set at all, which differs from TZ set to an empty string: the first is
  // restored by unsetenv, the second by setenv.
  std::optional<std::string> old_;
};

// Dates that local time cannot hold (the hour skipped in spring, a day 0) or holds twice keep
// their stored bytes, in the central directory and in the local header alike.
TEST(BookArchive, ACarriedEntryKeepsItsStoredDateBytesInEveryTimeZone) {
  // Packs a date the ZIP way, with the seconds left at 0. For 2021-03-28 02:30 the date is 41<<9 |
  // 3<<5 | 28 = 0x527C and the time 2<<11 | 30<<5 = 0x13C0, giving 0x527C13C0. The shift binds
  // tighter than the bitwise or, so the date lands in the high half.
  constexpr auto dos = [](int year, int month, int day, int hour, int minute) {
    const std::uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
    const std::uint32_t time = (hour << 11) | (minute << 5);
    return time | date << 16;
  };
  const std::uint32_t stamps[] = {
      dos(2021, 3, 28, 2, 30),   // Paris moved from 02:00 to 03:00
      dos(2021, 10, 31, 2, 30),  // and from 03:00 back to 02:00
      dos(1980, 0, 0, 0, 0),     // what some writers store for "no date"
  };
  // Stays in force for the whole loop; the first two stamps are special in this zone only because
  // of its clock changes.
  const TimeZone paris("Europe/Paris");
  for (const std::uint32_t stamp : stamps) {
    SCOPED_TRACE(stamp);
    TestFolder folder;
    const fs::path book = foreign_book(folder);
    std::string bytes = read_file(book);
    const auto record = central_record(bytes, "notes/x.txt");
    // Time and date sit together at offset 12 of a central record and at offset 10 of a local
    // header. Both are patched so that the two headers agree.
    put_le(bytes, record.at + 12, 4, stamp);
    put_le(bytes, record.local_offset + 10, 4, stamp);
    write_file(book, bytes);
    // The lenient save reads the file that the strict save has just written, so the stamp has to
    // survive two saves in a row.
    for (const bool lenient : {false, true}) {
      ASSERT_TRUE(write_book_archive(book, manifest("Nuit"), view("s"), {}, lenient));
      const std::string saved = read_file(book);
      const auto kept = central_record(saved, "notes/x.txt");
      EXPECT_EQ(kept.dos_time_and_date, stamp);
      EXPECT_EQ(testing::get_le(saved, kept.local_offset + 10, 4), stamp);
      // `record` was taken before the patch but is still valid for `bytes`, since overwriting four
      // bytes in place moves nothing.
      EXPECT_EQ(kept.raw_data(saved), record.raw_data(bytes));
    }
  }
}

// With the number 17 there is no time to take a millisecond from, so the value stays and the call
// still succeeds. The creation time "now" is not a date either and does not make the call fail.
TEST(BookArchive, ANonTextUpdatedAtIsLeftAloneByADuplicate) {
  TestFolder folder;
  const fs::path book = folder / "B.tansel";
  Manifest plain = manifest("B");
  plain.other["updatedAt"] = 17;
  ASSERT_TRUE(create_book_archive(book, plain, view("s")));
  const auto copy = rewrite_manifest_for_copy(book, false, "C", "now");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->other.at("updatedAt"), 17);
}

// The cases cover both sides of the length limit (64 letters pass, 65 fail), an empty id, letter
// case in folder and extension, a nested path, and a letter outside ASCII.
TEST(EntryNames, OnlyJournalsWithASafeIdOfAtMost64CharactersAreNamedEntries) {
  const std::string id64(64, 'a');
  const std::pair<std::string, bool> cases[] = {
      {"journals/abc.loro", true},
      {"journals/3f2a-ABC-9.loro", true},
      {"journals/" + id64 + ".loro", true},
      {"journals/" + id64 + "a.loro", false},
      {"journals/.loro", false},
      {"journals/x y.loro", false},
      {"journals/a/b.loro", false},
      {"journals/a.loro/", false},
      {"Journals/a.loro", false},
      {"journals/a.LORO", false},
      {"journals/\xC3\xA9.loro", false},
      {"notes/x.txt", false},
      {"book.loro", false},
  };
  for (const auto& [name, valid] : cases) {
    const auto checked = check_entry_name(name);
    EXPECT_EQ(checked.has_value(), valid) << name;
    if (!valid) {
      // The refusal repeats the name as given, so a caller can tell which one was wrong.
      EXPECT_EQ(checked.error().display(), "bad request: invalid entry name " + name);
    }
  }
}

// The archive is built with the low-level writer, because write_book_archive would refuse the long
// name, as the end of this test shows. The journals are stored b before a, so a sorted result
// cannot come from the storage order.
TEST(EntryNames, ListsTheValidNamesSortedAndOnce) {
  TestFolder folder;
  const fs::path book = folder / "B.tansel";
  const std::string long_name = "journals/" + std::string(65, 'a') + ".loro";
  const ArchiveEntry entries[] = {
      {"mimetype", view(kMimetype), true},
      {"manifest.json", view(R"({"format":1,"id":"b","title":"B"})"), false},
      {"book.loro", view("s"), true},
      {"journals/b.loro", view("b"), true},
      {"journals/a.loro", view("a"), true},
      {"journals/x y.loro", view("x"), true},
      {"notes/x.txt", view("n"), false},
      {long_name, view("l"), true},
  };
  ASSERT_TRUE(write_archive_atomic(book, entries, std::nullopt));
  EXPECT_EQ(list_entry_names(book),
            (std::vector<std::string>{"journals/a.loro", "journals/b.loro"}));
  EXPECT_EQ(read_book_entry(book, "journals/b.loro").map(text_of), "b");
  // This entry does exist in the file, yet the name check rejects it, so the error differs from
  // the one for a valid name that is absent.
  EXPECT_EQ(read_book_entry(book, long_name).error().display(),
            "bad request: invalid entry name " + long_name);
  EXPECT_EQ(read_book_entry(book, "journals/zz.loro").error().display(),
            "bad request: the book has no entry journals/zz.loro");
  const NamedEntry named[] = {{long_name, view("l")}};
  EXPECT_EQ(write_book_archive(book, manifest("B"), view("s"), named, false).error().display(),
            "bad request: invalid entry name " + long_name);
}

// Bit 11 of the flags, 0x0800, declares a name to be UTF-8. It is set for the accented name and
// stays clear for the plain ASCII one.
TEST(EntryNames, AreStoredAsUtf8WithTheLanguageEncodingFlag) {
  TestFolder folder;
  const fs::path file = folder / "export.epub";
  const ArchiveEntry entries[] = {{"Images/\xC3\xA9t\xC3\xA9.png", view("png"), true},
                                  {"plain.txt", view("t"), false}};
  ASSERT_TRUE(write_archive_atomic(file, entries, std::nullopt));
  const std::string bytes = read_file(file);
  EXPECT_TRUE(central_record(bytes, "Images/\xC3\xA9t\xC3\xA9.png").flags & 0x0800);
  EXPECT_FALSE(central_record(bytes, "plain.txt").flags & 0x0800);
}

// Names in the old code page are read as such: "\x82" is "é".
TEST(EntryNames, ANameThatIsNotUtf8IsReadInCodePage437) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  std::string bytes = read_file(book);
  const auto record = central_record(bytes, "notes/x.txt");
  // The name begins after the 46 fixed bytes of the central record, and "notes/" takes 6 more, so
  // this replaces the x. One byte for one byte keeps all offsets valid. The local header still
  // says x, so the expected result shows that the central directory's name is used.
  bytes[record.at + 46 + 6] = '\x82';  // "notes/\x82.txt"
  write_file(book, bytes);
  ASSERT_TRUE(write_book_archive(book, manifest("B"), view("s"), {}, false));
  const auto names = entry_names(read_file(book));
  EXPECT_NE(std::find(names.begin(), names.end(), "notes/\xC3\xA9.txt"), names.end());
}

// One way to spoil a good book: `apply` edits its bytes in place, and `what` labels the case in
// failure messages.
struct Damage {
  std::string what;
  std::function<void(std::string&)> apply;
  std::string snapshot_error;  // of read_book_snapshot; a trailing "*" matches any rest
};

// For example "disk: *" accepts any text starting with "disk: ", which suits errors whose exact
// wording is not fixed here. Without the star the whole text must be equal.
bool matches(const std::string& text, const std::string& pattern) {
  if (pattern.ends_with("*")) return text.starts_with(pattern.substr(0, pattern.size() - 1));
  return text == pattern;
}

// A book of three entries from our own writer, to be damaged.
std::string plain_book_bytes(const TestFolder& folder, std::string_view mimetype = kMimetype) {
  // The file is only a stop on the way to the bytes and is removed again, because callers later
  // check the exact contents of the folder. EXPECT is used as ASSERT works only in functions that
  // return nothing.
  const fs::path path = folder / "plain.tansel";
  const std::string manifest_text = write_manifest(manifest("P"), JsonStyle::Pretty);
  const ArchiveEntry entries[] = {{"mimetype", view(mimetype), true},
                                  {"manifest.json", view(manifest_text), false},
                                  {"book.loro", view("0123456789"), true}};
  EXPECT_TRUE(write_archive_atomic(path, entries, std::nullopt));
  std::string bytes = read_file(path);
  fs::remove(path);
  return bytes;
}

// Changes the name in both places, after the 46 fixed bytes of the central record and the 30 of
// the local header. The new name must be as long as the old one, or the later offsets and the
// stored name lengths would no longer fit.
void rename_entry(std::string& bytes, const std::string& from, const std::string& to) {
  const auto record = central_record(bytes, from);
  bytes.replace(record.at + 46, from.size(), to);
  bytes.replace(record.local_offset + 30, from.size(), to);
}

// Each kind of damage must give its own error on reading, and reading must not alter the file. The
// save that follows may succeed or fail, but in both cases it must leave a consistent state.
TEST(BookArchive, RefusesDamagedFilesWithTheirErrorAndLeavesThemUntouched) {
  TestFolder folder;
  const Damage cases[] = {
      {"not a zip at all", [](std::string& b) { b = "just some text"; },
       "archive: Not a zip archive"},
      {"truncated", [](std::string& b) { b.resize(b.size() - 30); }, "archive: Not a zip archive"},
      {"empty", [](std::string& b) { b.clear(); }, "archive: Not a zip archive"},
      {"no mimetype", [](std::string& b) { rename_entry(b, "mimetype", "mimetypX"); },
       "not an Tansel book: it has no mimetype"},
      {"no manifest", [](std::string& b) { rename_entry(b, "manifest.json", "manifest.jsoX"); },
       "not an Tansel book: it has no manifest.json"},
      {"no snapshot", [](std::string& b) { rename_entry(b, "book.loro", "book.lorX"); },
       "not an Tansel book: it has no book.loro"},
      {"crc mismatch",
       [](std::string& b) { b[central_record(b, "book.loro").data_at(b) + 3] ^= 0x55; },
       "disk: CRC error"},
      {"bad local-header offset",
       [](std::string& b) {
         // Seven bytes further on there is no local header signature, so the entry cannot be
         // located although the directory itself is intact.
         const auto record = central_record(b, "book.loro");
         put_le(b, record.local_offset_field(), 4, record.local_offset + 7);
       },
       "disk: *"},
      {"unknown compression method",
       [](std::string& b) {
         // The method is changed in both headers, so they still agree and the unsupported number
         // itself is what gets reported.
         const auto record = central_record(b, "book.loro");
         put_le(b, record.method_field(), 2, 77);
         put_le(b, record.local_offset + 8, 2, 77);
       },
       "archive: Compression method not supported"},
      {"snapshot declared past the limit",
       [](std::string& b) {
         // The entry really holds 10 bytes. The refusal therefore rests on the declared size,
         // which exceeds the limit for one entry.
         put_le(b, central_record(b, "book.loro").size_field(), 4, 300'000'000);
       },
       "bad request: the entry book.loro is too big"},
      {"manifest declared past its small limit",
       [](std::string& b) {
         // 2 << 20 is 2 MiB, far below the limit for a snapshot, so the manifest has a smaller
         // limit of its own.
         put_le(b, central_record(b, "manifest.json").size_field(), 4, 2 << 20);
       },
       "bad request: the entry manifest.json is too big"},
      {"manifest that is not a manifest",
       [](std::string& b) {
         const auto record = central_record(b, "book.loro");
         // Two entries are now missing, and the expected error names the manifest, so it is looked
         // for before the snapshot.
         rename_entry(b, "book.loro", "book.lorX");
         rename_entry(b, "manifest.json", "manifest.jsoX");
         static_cast<void>(record);
       },
       "not an Tansel book: it has no manifest.json"},
  };
  const std::string good = plain_book_bytes(folder);
  for (const Damage& damage : cases) {
    // Each case starts from a fresh copy, so damage does not add up.
    std::string bytes = good;
    damage.apply(bytes);
    const fs::path book = folder / "Damaged.tansel";
    write_file(book, bytes);
    const auto read = read_book_snapshot(book);
    ASSERT_FALSE(read) << damage.what;
    EXPECT_TRUE(matches(read.error().display(), damage.snapshot_error))
        << damage.what << ": " << read.error().display();
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    EXPECT_TRUE(read_file(book) == bytes) << damage.what;
    // A strict save over it either keeps what it can read or fails and leaves it as it was.
    const auto saved = write_book_archive(book, manifest("P"), view("s"), {}, false);
    if (saved) {
      // A save supplies a new manifest and snapshot, so a successful one has to produce a book
      // that opens, whatever was wrong before.
      EXPECT_TRUE(read_book_snapshot(book)) << damage.what;
    } else {
      EXPECT_EQ(saved.error().kind(), AppError::Kind::CarryFailed) << damage.what;
      EXPECT_TRUE(read_file(book) == bytes) << damage.what;
    }
    // Holds after success and after failure: no temporary file may remain.
    EXPECT_EQ(folder.names(), only({"Damaged.tansel"})) << damage.what;
    fs::remove(book);
  }
}

TEST(BookArchive, RefusesAnotherTypeMarkerNamingIt) {
  TestFolder folder;
  const fs::path book = folder / "x.tansel";
  write_file(book, plain_book_bytes(folder, "application/epub+zip"));
  EXPECT_EQ(open_book_manifest(book).error().display(),
            "not an Tansel book: its mimetype is \"application/epub+zip\"");
  // The literal is split because b, a and d are hex digits and would otherwise be read as part of
  // the \xFF escape.
  write_file(book, plain_book_bytes(folder,
                                    "\xFF"
                                    "bad"));
  // The byte FF is not valid UTF-8 and appears in the message as U+FFFD, whose UTF-8 form is EF BF
  // BD.
  EXPECT_EQ(open_book_manifest(book).error().display(),
            "not an Tansel book: its mimetype is \"\xEF\xBF\xBD"
            "bad\"");
}

// The text after "disk: " is the system's own message for a missing file.
TEST(BookArchive, AMissingFileIsADiskError) {
  TestFolder folder;
  EXPECT_EQ(read_book_snapshot(folder / "absent.tansel").error().display(),
            "disk: No such file or directory");
}

TEST(BookArchive, ABadManifestIsAManifestError) {
  TestFolder folder;
  const fs::path book = folder / "b.tansel";
  // The archive is sound and the JSON well formed; just the title is absent, so the error has to
  // come from the manifest stage.
  const ArchiveEntry entries[] = {{"mimetype", view(kMimetype), true},
                                  {"manifest.json", view(R"({"format":1,"id":"b"})"), false},
                                  {"book.loro", view("s"), true}};
  ASSERT_TRUE(write_archive_atomic(book, entries, std::nullopt));
  EXPECT_EQ(read_book_snapshot(book).error().display(), "manifest: missing field `title`");
}

// Reading the bare manifest still works for format 2, so such a book can be shown in a list. The
// checked read, the snapshot read and the three rewrites refuse it with the same message.
TEST(BookArchive, ANewerFormatIsListedButNeitherOpenedNorRewritten) {
  TestFolder folder;
  const fs::path book = folder / "Later.tansel";
  ASSERT_TRUE(create_book_archive(book, manifest("Later", 2), view("s")));
  const std::string before = read_file(book);
  EXPECT_EQ(open_book_manifest(book).map([](const Manifest& m) { return m.format; }), 2u);
  const std::string too_new = "this book uses format 2, this Tansel knows up to 1";
  EXPECT_EQ(read_manifest_checked(book).error().display(), too_new);
  EXPECT_EQ(read_book_snapshot(book).error().display(), too_new);
  EXPECT_EQ(rewrite_manifest_title(book, false, "X").error().display(), too_new);
  EXPECT_EQ(rewrite_manifest_for_copy(book, false, "X", "now").error().display(), too_new);
  EXPECT_EQ(reassign_book_id(book).error().display(), too_new);
  // The refused rewrites must not have touched the file.
  EXPECT_EQ(read_file(book), before);
}

// With limits of 3 entries, 10 bytes each and 15 bytes in total, the cases break one rule at a
// time: a repeated name, 11 bytes in one entry, 4 entries, and 10 + 6 = 16 bytes together although
// each entry alone would pass.
TEST(ArchiveWriter, RefusesGivenEntriesPastTheLimitsAndKeepsTheOldFile) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  const std::string before = read_file(book);
  CarryOptions small;
  small.keep_entry = keep_extra_entry;
  small.max_entries = 3;
  small.max_entry = 10;
  small.max_total = 15;
  const std::pair<std::vector<ArchiveEntry>, std::string> cases[] = {
      {{{"a", view("1"), true}, {"a", view("2"), true}}, "bad request: two entries named a"},
      {{{"a", view("12345678901"), true}}, "bad request: the entry a is too big"},
      {{{"a", view("1"), true},
        {"b", view("1"), true},
        {"c", view("1"), true},
        {"d", view("1"), true}},
       "bad request: the archive holds too much to be written"},
      {{{"a", view("1234567890"), true}, {"b", view("123456"), true}},
       "bad request: the archive holds too much to be written"},
  };
  for (const auto& [entries, error] : cases) {
    const auto written = write_archive_atomic(book, entries, small);
    ASSERT_FALSE(written) << error;
    EXPECT_EQ(written.error().display(), error);
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(folder.names(), only({"Foreign.tansel"}));
  }
}

// The entry over the limit comes from the old file, not from the caller, so the outcome depends on
// the mode: an "archive" error when strict, a silent omission when lenient.
TEST(ArchiveWriter, AnOldEntryPastALimitFailsStrictlyAndIsLeftOutLeniently) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  const std::string before = read_file(book);
  CarryOptions small;
  small.keep_entry = keep_extra_entry;
  small.max_entry = 100;  // notes/x.txt holds 620 bytes
  const ArchiveEntry entries[] = {{"mimetype", view(kMimetype), true}};
  const auto strict = write_archive_atomic(book, entries, small);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().display(),
            "archive: the other entries could not be kept: the entry notes/x.txt breaks a limit "
            "of the archive");
  EXPECT_EQ(read_file(book), before);
  small.lenient = true;
  ASSERT_TRUE(write_archive_atomic(book, entries, small));
  // Neither manifest.json nor book.loro is there: this writer adds no fixed entries by itself, and
  // the call was given mimetype alone.
  EXPECT_EQ(entry_names(read_file(book)),
            (std::vector<std::string>{"mimetype", "journals/abc.loro", "journals/zzz.loro"}));
}

// An unreadable old file stops a strict save, since its extra entries would be lost. A lenient
// save gives them up and writes the new book.
TEST(ArchiveWriter, TheOldFileIsCarriedOnlyWhenItCanBeRead) {
  TestFolder folder;
  const fs::path book = folder / "B.tansel";
  write_file(book, "not an archive");
  const auto strict = write_book_archive(book, manifest("B"), view("s"), {}, false);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().display(),
            "archive: the other entries could not be kept: the old file is not a readable "
            "archive: Not a zip archive");
  EXPECT_EQ(read_file(book), "not an archive");
  ASSERT_TRUE(write_book_archive(book, manifest("B"), view("s"), {}, true));
  EXPECT_EQ(entry_names(read_file(book)),
            (std::vector<std::string>{"mimetype", "manifest.json", "book.loro"}));
  // No old file at all: nothing to carry, in either mode.
  fs::remove(book);
  // Strict mode objects to an old file it cannot read, not to the absence of one.
  ASSERT_TRUE(write_book_archive(book, manifest("B"), view("s"), {}, false));
}

// Damage to an entry that the save would carry over. When strict_carries_it is true no strict
// error occurs, and strict_error is left empty.
struct CarriedDamage {
  std::string what;
  std::function<void(std::string&)> apply;
  std::string strict_error;  // a trailing "*" matches any rest
  bool strict_carries_it;    // strict mode carries the damaged entry as it is
};

TEST(ArchiveWriter, ADamagedOldEntryIsCarriedOrRefusedStrictlyAndLeftOutLeniently) {
  const CarriedDamage cases[] = {
      {"bad local-header offset",
       [](std::string& b) {
         // The offset now misses the local header, so even a raw copy cannot find the entry's
         // data.
         const auto record = central_record(b, "notes/x.txt");
         put_le(b, record.local_offset_field(), 4, record.local_offset + 3);
       },
       "archive: the other entries could not be kept: entry 4 cannot be read: *", false},
      {"crc mismatch",
       [](std::string& b) { b[central_record(b, "notes/x.txt").data_at(b) + 5] ^= 0x20; }, "",
       true},
      {"unknown compression method",
       [](std::string& b) {
         // Neither the method nor the data has to be understood to copy the compressed bytes
         // unchanged, which is why strict mode can carry this entry.
         const auto record = central_record(b, "notes/x.txt");
         put_le(b, record.method_field(), 2, 77);
         put_le(b, record.local_offset + 8, 2, 77);
       },
       "", true},
  };
  for (const CarriedDamage& damage : cases) {
    TestFolder folder;
    const fs::path book = foreign_book(folder);
    std::string bytes = read_file(book);
    damage.apply(bytes);
    write_file(book, bytes);
    const auto strict = write_book_archive(book, manifest("B"), view("s"), {}, false);
    // Strict mode keeps the raw bytes even when they fail their checksum or use an unknown method,
    // so nothing is lost. Lenient mode drops the same entries, as the check at the end of the loop
    // shows.
    if (damage.strict_carries_it) {
      ASSERT_TRUE(strict) << damage.what << ": " << strict.error().display();
      const std::string after = read_file(book);
      EXPECT_EQ(central_record(after, "notes/x.txt").raw_data(after),
                central_record(bytes, "notes/x.txt").raw_data(bytes))
          << damage.what;
      EXPECT_EQ(central_record(after, "notes/x.txt").method,
                central_record(bytes, "notes/x.txt").method);
      // The strict save replaced the file, so the damaged one is put back to give the lenient save
      // the same starting point. The other branch needs no such step, as its failed save changed
      // nothing.
      write_file(book, bytes);
    } else {
      ASSERT_FALSE(strict) << damage.what;
      EXPECT_TRUE(matches(strict.error().display(), damage.strict_error))
          << damage.what << ": " << strict.error().display();
      EXPECT_EQ(read_file(book), bytes) << damage.what;
    }
    ASSERT_TRUE(write_book_archive(book, manifest("B"), view("s"), {}, true)) << damage.what;
    EXPECT_EQ(entry_names(read_file(book)),
              (std::vector<std::string>{"mimetype", "manifest.json", "book.loro",
                                        "journals/abc.loro", "journals/zzz.loro"}))
        << damage.what;
    EXPECT_EQ(folder.names(), only({"Foreign.tansel"}));
  }
}

// The three fixed entries count too: 256 journals make 259 entries and are refused, while 253 make
// 256 and are accepted.
TEST(ArchiveWriter, TwoHundredFiftySixNamedEntriesAreTooMany) {
  TestFolder folder;
  const fs::path book = folder / "B.tansel";
  std::vector<std::string> names;
  for (int i = 0; i < 256; ++i) names.push_back("journals/j" + std::to_string(i) + ".loro");
  std::vector<NamedEntry> named;
  for (const std::string& name : names) named.emplace_back(name, view("x"));
  EXPECT_EQ(write_book_archive(book, manifest("B"), view("s"), named, false).error().display(),
            "bad request: the archive holds too much to be written");
  named.resize(253);
  ASSERT_TRUE(write_book_archive(book, manifest("B"), view("s"), named, false));
  // The fixed entries are not listed, so the count equals the number of journals.
  EXPECT_EQ(list_entry_names(book).map([](const auto& list) { return list.size(); }), 253u);
}

// Zero pages mapped on demand, so that a quarter of a gigabyte costs no memory to hold.
struct ZeroPages {
  // An anonymous private mapping reads as zeros, and reading it does not require a separate memory
  // page for each part of the range.
  explicit ZeroPages(std::size_t length)
      : size(length),
        data(static_cast<std::uint8_t*>(
            ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
  ~ZeroPages() { ::munmap(data, size); }
  // The span is valid only while this object lives, since the destructor unmaps the pages.
  std::span<const std::uint8_t> view() const { return {data, size}; }
  std::size_t size;
  // Mapped for reading only, so a write through this pointer would fault.
  std::uint8_t* data;
};

// Together with the next test this fixes the boundary: kMaxEntryBytes itself is allowed, one byte
// more is not. The old book has to survive the refusal.
TEST(ArchiveWriter, ASnapshotOneBytePastTheLimitIsRefusedNamingIt) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  const std::string before = read_file(book);
  const ZeroPages pages(kMaxEntryBytes + 1);
  EXPECT_EQ(write_book_archive(book, manifest("B"), pages.view(), {}, false).error().display(),
            "bad request: the entry book.loro is too big");
  EXPECT_EQ(read_file(book), before);
}

// Writes and reads back 256 MiB: set TANSEL_HEAVY_TESTS=1 to run it.
TEST(ArchiveWriter, ASnapshotOfExactlyTheLimitIsWritten) {
  // The presence of the variable counts, not its value: even 0 or an empty string lets the test
  // run.
  if (std::getenv("TANSEL_HEAVY_TESTS") == nullptr) GTEST_SKIP() << "TANSEL_HEAVY_TESTS unset";
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  const ZeroPages pages(kMaxEntryBytes);
  ASSERT_TRUE(write_book_archive(book, manifest("B"), pages.view(), {}, false));
  const auto read = read_book_snapshot(book);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->snapshot.size(), kMaxEntryBytes);
}

// A child write is cut short again and again, and after each interruption the book must open with
// one complete snapshot. The last check demands that some interruption was counted, since
// otherwise the test would have shown nothing.
TEST(BookArchive, AKilledSaveLeavesTheOldOrTheNewBookNeverAMix) {
  TestFolder folder;
  const fs::path book = foreign_book(folder);
  // The two texts differ in length and in letter, so a mixture of them cannot equal either one.
  const std::string snapshots[] = {std::string(400'000, 'a'), std::string(500'000, 'b')};
  // Puts a known snapshot in place first, so that even an interruption before the first
  // replacement leaves one of the two accepted texts.
  ASSERT_TRUE(write_book_archive(book, manifest("B"), view(snapshots[0]), {}, false));
  const int interrupted = testing::kill_while_writing(
      60, 30'000,
      [&](unsigned i) {
        // Even rounds write the first snapshot and odd rounds the second, so successive numbers
        // change the content.
        return write_book_archive(book, manifest("B"), view(snapshots[i % 2]), {}, false)
            .has_value();
      },
      [&] {
        const auto read = read_book_snapshot(book);
        EXPECT_TRUE(read) << read.error().display();
        if (read) {
          const std::string snapshot = text_of(read->snapshot);
          EXPECT_TRUE(snapshot == snapshots[0] || snapshot == snapshots[1]);
        }
        // The carried journal has to survive as well, not just the entries that each save writes
        // anew.
        EXPECT_EQ(read_book_entry(book, "journals/abc.loro").map(text_of), "old journal");
        const auto names = folder.names();
        // The new archive is built under a hidden name in the same folder. A killed save may leave
        // that one file behind, but leftovers must not pile up under other names.
        EXPECT_TRUE(names == only({"Foreign.tansel"}) ||
                    names == only({"Foreign.tansel", ".Foreign.tansel.writing"}));
        // Tells the helper whether the temporary file was still there, the sign that the save had
        // not run to its end.
        return names.contains(".Foreign.tansel.writing");
      });
  EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace tansel::library
