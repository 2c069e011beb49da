/*
 * Checks the store that keeps each unfinished import as one file named after the id in its meta. A
 * save checks the framed body part by part, then the meta's JSON and id, and only then touches the
 * disk; load and drop work by id. The list reads just the meta of each file and passes over what
 * it cannot use. Tests build bodies with u32 and body, and turn results into text so that success
 * and refusals can be compared alike.
 */
#include "import/pending.h"

#include <gtest/gtest.h>

#include <string>

#include "core/test_folder.h"

namespace tansel::imports {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

// Lowest byte first, so 40 becomes 28 00 00 00. Only the low 32 bits are kept.
std::string u32(std::uint64_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// Layout R: the meta and the read part, each after its length, then the snapshot.
std::string body(const std::string& meta, const std::string& read, const std::string& snapshot) {
  return u32(meta.size()) + meta + u32(read.size()) + read + snapshot;
}

// Does not own the bytes: the string must live until the call that takes the view returns. A
// temporary passed within the same expression does.
ByteView view(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Copies by length, so NUL bytes are kept and two bodies compare in full.
std::string text_of(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Folds success and failure into one text, so a table row can state either.
std::string outcome(const Result<void>& result) {
  return result ? "saved" : result.error().display();
}

// A meta of exactly `size` bytes with the id "a".
std::string meta_of_size(std::size_t size) {
  // The frame is 19 bytes, so size must be at least 19; a smaller one would wrap around in the
  // unsigned subtraction. The padding goes in before the last two characters, the closing quote
  // and brace: for size 24 that is five letters.
  const std::string frame = R"({"id":"a","pad":""})";
  std::string meta = frame;
  meta.insert(meta.size() - 2, std::string(size - frame.size(), 'x'));
  return meta;
}

// The id has dashes, which ids may hold, and it becomes the file name in the tests below.
const std::string kMeta = R"({"id":"9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d","title":"Roman"})";
// The limits for meta, read part and snapshot, in that order.
constexpr PendingLimits kSmall{24, 8, 16};

// Every refusal of a save, with limits small enough to meet each one at max and max + 1.
TEST(SavePendingImport, ChecksTheFrameTheSizesAndTheIdBeforeWriting) {
  // The rows follow the order of the checks. For the meta and the read part, the 4-byte length
  // must be there, then stay within its maximum, then fit in what is left: a read length of 8
  // passes the limit but fails with only "1234" after it. The snapshot has no length and is simply
  // the rest. Only the meta is parsed; in {"id":"a"} 1 the object ends at column 10, so the stray
  // number is reported at column 12.
  const struct {
    const char* what;
    std::string body;
    std::string outcome;
  } cases[] = {
      {"3 bytes", "abc", "bad request: pending import: the meta is missing"},
      {"a body that ends after the meta", u32(10) + R"({"id":"a"})",
       "bad request: pending import: the read is missing"},
      {"a meta at its maximum", body(meta_of_size(24), "", ""), "saved"},
      // Too large comes first, though the length runs past the body too.
      {"a meta a byte over", u32(25) + "{}",
       "bad request: pending import: the meta is too large (25 bytes, at most 24)"},
      {"a meta longer than the message", u32(20) + "{}",
       "bad request: pending import: the meta is longer than the message"},
      {"a read part at its maximum", body(R"({"id":"a"})", "12345678", ""), "saved"},
      {"a read part a byte over", body(R"({"id":"a"})", "123456789", ""),
       "bad request: pending import: the read is too large (9 bytes, at most 8)"},
      {"a read part longer than the message", u32(10) + R"({"id":"a"})" + u32(8) + "1234",
       "bad request: pending import: the read is longer than the message"},
      {"a snapshot at its maximum", body(R"({"id":"a"})", "", std::string(16, 's')), "saved"},
      {"a snapshot a byte over", body(R"({"id":"a"})", "", std::string(17, 's')),
       "bad request: pending import: the snapshot is too large (17 bytes, at most 16)"},
      {"a read part that is no JSON", body(R"({"id":"a"})", "{not", "\x01"), "saved"},
      {"a meta that is no JSON", body("{id}", "", ""),
       "manifest: parse error at line 1, column 2: syntax error while parsing object key - "
       "invalid literal; last read: '{i'; expected string literal"},
      {"something after the meta", body(R"({"id":"a"} 1)", "", ""),
       "manifest: parse error at line 1, column 12: syntax error while parsing value - "
       "unexpected number literal; expected end of input"},
      {"white space around the meta", body(" {\"id\":\"a\"}\n", "", ""), "saved"},
      {"a meta that is an array", body(R"(["a"])", "", ""),
       "bad request: pending import: the meta has no id"},
      {"a numeric id", body(R"({"id":7})", "", ""),
       "bad request: pending import: the meta has no id"},
      {"no id", body(R"({"ID":"a"})", "", ""), "bad request: pending import: the meta has no id"},
      {"an id with a space", body(R"({"id":"a b"})", "", ""), "bad request: invalid id a b"},
      {"an id with a slash", body(R"({"id":"../a"})", "", ""), "bad request: invalid id ../a"},
      {"an empty id", body(R"({"id":""})", "", ""), "bad request: invalid id "},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so a file from a saved row cannot make a later row pass or fail.
    TestFolder data;
    const fs::path folder = data / "pending-imports";
    EXPECT_EQ(outcome(save_pending_import(folder, view(c.body), kSmall)), c.outcome) << c.what;
    if (c.outcome == "saved") {
      // The file is the body as it came, with its lengths and any white space around the meta. The
      // accepted rows all use the id "a", hence the fixed name.
      EXPECT_EQ(read_file(folder / "a.pending"), c.body) << c.what;
    } else {
      // Not even the folder may exist, which shows that every check ran before anything was
      // created.
      EXPECT_FALSE(fs::exists(folder)) << c.what;
    }
  }
}

TEST(SavePendingImport, TheCommandLimitsAreTheDocumentedOnes) {
  // These are 1, 64 and 128 MiB.
  EXPECT_EQ(kPendingLimits.meta, 1'048'576u);
  EXPECT_EQ(kPendingLimits.read, 67'108'864u);
  EXPECT_EQ(kPendingLimits.snapshot, 134'217'728u);
  TestFolder data;
  const fs::path folder = data / "pending-imports";
  EXPECT_EQ(outcome(save_pending_import(folder, view(body(meta_of_size(1'048'576), "", "")),
                                        kPendingLimits)),
            "saved");
  // Four bytes are enough here: the length is held against the maximum before it is compared with
  // the bytes present, so no large body is needed.
  EXPECT_EQ(outcome(save_pending_import(folder, view(u32(1'048'577)), kPendingLimits)),
            "bad request: pending import: the meta is too large (1048577 bytes, at most 1048576)");
  // Likewise 18 bytes in all: the meta's length, its 10 bytes and the read part's length.
  EXPECT_EQ(outcome(save_pending_import(folder, view(u32(10) + R"({"id":"a"})" + u32(67'108'865)),
                                        kPendingLimits)),
            "bad request: pending import: the read is too large (67108865 bytes, at most "
            "67108864)");
  // The snapshot carries no length that could be faked, so this body really has to be one byte
  // over 128 MiB.
  const std::string over = body(R"({"id":"a"})", "", std::string(134'217'729, '\0'));
  EXPECT_EQ(outcome(save_pending_import(folder, view(over), kPendingLimits)),
            "bad request: pending import: the snapshot is too large (134217729 bytes, at most "
            "134217728)");
}

TEST(PendingImports, TheLastSaveIsTheOneFileAndLoadAnswersItByteForByte) {
  TestFolder data;
  // Neither folder exists yet, so the save has to create the parents too.
  const fs::path folder = data / "nested" / "pending-imports";
  const std::string first = body(kMeta, R"({"format":"text"})", "\x01\x02");
  // The explicit length keeps the NUL byte, which would otherwise end the literal and leave the
  // snapshot empty.
  const std::string second = body(kMeta, R"({"format":"markdown"})", std::string("\0\xff", 2));
  ASSERT_EQ(outcome(save_pending_import(folder, view(first), kPendingLimits)), "saved");
  ASSERT_EQ(outcome(save_pending_import(folder, view(second), kPendingLimits)), "saved");
  // Compares the whole folder and not just the one file, so a leftover temporary file or a second
  // copy would fail the test.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), fs::directory_iterator()),
            std::vector<fs::path>{folder / "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d.pending"});
  const auto loaded = load_pending_import(folder, "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d");
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(text_of(*loaded), second);

  ASSERT_TRUE(drop_pending_import(folder, "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d"));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(PendingImports, UnknownAndInvalidIds) {
  TestFolder data;
  const fs::path folder = data / "pending-imports";
  const auto display = [](const auto& result) {
    return result ? std::string("ok") : result.error().display();
  };
  EXPECT_EQ(display(load_pending_import(folder, "never-saved")),
            "bad request: no pending import never-saved");
  // A drop asks only that the import be gone, so an unknown id succeeds even without a folder. A
  // load of the same id is refused, with the same text whether the folder is missing or empty.
  EXPECT_EQ(display(drop_pending_import(folder, "never-saved")), "ok");
  fs::create_directories(folder);
  EXPECT_EQ(display(load_pending_import(folder, "never-saved")),
            "bad request: no pending import never-saved");
  // An id becomes part of a file name, so both calls check it before use: "../x" would otherwise
  // point outside the folder.
  for (const char* id : {"a b", "../x", "a/b", ""}) {
    EXPECT_EQ(display(load_pending_import(folder, id)),
              std::string("bad request: invalid id ") + id);
    EXPECT_EQ(display(drop_pending_import(folder, id)),
              std::string("bad request: invalid id ") + id);
  }
}

TEST(ListPendingImports, AMissingFolderListsNothing) {
  TestFolder data;
  // This is the state before the first save, so it is an empty list and not an error.
  EXPECT_TRUE(list_pending_imports(data / "pending-imports", kPendingLimits.meta).empty());
}

// Only the files whose meta can be read are listed; the others are passed over in silence.
TEST(ListPendingImports, SkipsWhatCannotBeReadAndListsTheRest) {
  TestFolder folder;
  const std::string good = body(R"({"title":"Roman","id":"one","words":2})", "[]", "snap");
  write_file(folder / "one.pending", good);
  write_file(folder / "copy.pending", good);
  write_file(folder / "two.pending", body(R"({"id":"two"})", "{}", ""));
  // The length alone is read: the rest of the file may be missing.
  write_file(folder / "three.pending", u32(14) + R"({"id":"three"})");
  // The extension is matched with its case, so this file is passed over although its content is
  // good, as are the next two.
  write_file(folder / "capitals.PENDING", good);
  write_file(folder / "old.bak", good);
  write_file(folder / ".one.pending.writing", good);
  write_file(folder / "short.pending", "abc");
  write_file(folder / "huge.pending", u32(1'048'577) + "{}");
  // The length says 40, but only 12 bytes follow.
  write_file(folder / "cut.pending", u32(40) + R"({"id":"cut"})");
  write_file(folder / "not-json.pending", body("{id}", "", ""));
  write_file(folder / "array.pending", body(R"(["id"])", "", ""));
  write_file(folder / "number.pending", body(R"({"id":3})", "", ""));
  write_file(folder / "spaced.pending", body(R"({"id":"a b"})", "", ""));
  // A folder with the right extension must be skipped like an unreadable file and must not end the
  // scan.
  fs::create_directories(folder / "folder.pending");

  // A multiset, because the order of a folder's entries is unspecified and the copied file yields
  // the same meta twice; a set would hide a lost duplicate.
  std::multiset<std::string> listed;
  for (const auto& meta : list_pending_imports(folder.path(), kPendingLimits.meta)) {
    listed.insert(meta.dump());
  }
  // Written back with their keys in ascending order, a copied file under its meta's id.
  const std::multiset<std::string> expected = {R"({"id":"one","title":"Roman","words":2})",
                                               R"({"id":"one","title":"Roman","words":2})",
                                               R"({"id":"two"})", R"({"id":"three"})"};
  EXPECT_EQ(listed, expected);
}

TEST(ReadPendingMeta, TheMetaLimitIsInclusive) {
  TestFolder folder;
  const std::string meta = R"({"id":"a"})";
  write_file(folder / "a.pending", body(meta, "", ""));
  // The meta is 10 bytes: a limit of 10 reads it and 9 does not. A missing file gives the same
  // empty result as an oversized meta, which lets the list skip both alike.
  EXPECT_TRUE(read_pending_meta(folder / "a.pending", meta.size()));
  EXPECT_FALSE(read_pending_meta(folder / "a.pending", meta.size() - 1));
  EXPECT_FALSE(read_pending_meta(folder / "missing.pending", meta.size()));
}

}  // namespace
}  // namespace tansel::imports
