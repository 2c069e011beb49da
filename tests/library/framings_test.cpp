/*
 * Checks the parsers of three length-prefixed request bodies: what a good body yields and which
 * text a malformed one is refused with. Bodies come from golden files or are put together from u32
 * and part, go in through view, and the bytes that come back are compared through text. The
 * parsers answer with views into the body, so a test that looks at a result keeps its body in a
 * named string. Refusals run from one table, through parse_with, which keeps only the error.
 */
#include "library/framings.h"

#include <gtest/gtest.h>

#include "core/test_folder.h"

namespace tansel::library {
namespace {

using testing::read_file;

// Returns an owned string. Store it before calling view: a view of the temporary would dangle once
// the statement ends.
std::string golden(const std::string& name) {
  return read_file(std::string(TANSEL_FIXTURES) + "/framings/" + name);
}

// Owns nothing, so the string must outlive the view and stay unchanged. The cast only turns char
// into the unsigned bytes the parsers take.
ByteView view(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string text(ByteView bytes) {
  return {bytes.begin(), bytes.end()};
}

// Four bytes, lowest first, whatever the byte order of the machine: 99 becomes 63 00 00 00 and 256
// becomes 00 01 00 00. The cast keeps the low eight bits of each shifted value.
std::string u32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// A length and then the bytes it counts: part("xy") is 02 00 00 00 78 79, and part("") is four
// zero bytes.
std::string part(const std::string& bytes) {
  return u32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

// Accepted by the parser, so a body that starts with it can only be refused for what follows.
const std::string kSmallManifest = R"({"format":1,"id":"b","title":"B"})";

TEST(ManifestMessage, ParsesTheGoldenBodies) {
  const std::string body = golden("manifest-message.bin");
  const auto message = parse_manifest_message(view(body));
  ASSERT_TRUE(message) << message.error().display();
  EXPECT_EQ(message->manifest.id, "3f2a9c1e-8b4d-4e6f-9a7b-1c2d3e4f5a6b");
  EXPECT_EQ(message->manifest.title, "L\xE2\x80\x99\xC3\x89t\xC3\xA9");
  EXPECT_EQ(message->manifest.other.at("schema"), 3);
  // The length is passed because the expected bytes start with a zero; a plain literal would end
  // there and compare as empty.
  EXPECT_EQ(text(message->snapshot), std::string("\x00\x01\x02\xFE\xFF", 5));
  // The snapshot is a view into the body, not a copy.
  EXPECT_EQ(message->snapshot.data(), view(body).data() + body.size() - 5);

  const std::string empty = golden("manifest-message-empty-snapshot.bin");
  const auto no_snapshot = parse_manifest_message(view(empty));
  ASSERT_TRUE(no_snapshot) << no_snapshot.error().display();
  EXPECT_EQ(no_snapshot->manifest.title, "B");
  // No snapshot bytes is a valid message, not a refusal.
  EXPECT_TRUE(no_snapshot->snapshot.empty());
}

TEST(SaveMessage, ParsesTheGoldenBodies) {
  const std::string body = golden("save-message.bin");
  const auto message = parse_save_message(view(body));
  ASSERT_TRUE(message) << message.error().display();
  EXPECT_EQ(message->manifest.title, "L\xE2\x80\x99\xC3\x89t\xC3\xA9");
  EXPECT_EQ(text(message->snapshot), "\x0A\x0B\x0C");
  ASSERT_EQ(message->entries.size(), 2u);
  EXPECT_EQ(message->entries[0].first, "journals/0123456789abcdef0123456789abcdef.loro");
  EXPECT_EQ(text(message->entries[0].second), "\x01\x02");
  EXPECT_EQ(message->entries[1].first, "journals/ffff.loro");
  // An entry without data still counts as an entry and keeps its name.
  EXPECT_TRUE(message->entries[1].second.empty());

  const std::string full = golden("save-256-entries.bin");
  const auto many = parse_save_message(view(full));
  ASSERT_TRUE(many) << many.error().display();
  // 256 entries is the most a save may carry: the golden body with 257 is refused in the table
  // below.
  ASSERT_EQ(many->entries.size(), 256u);
  EXPECT_EQ(many->entries[255].first, "journals/e255.loro");
}

TEST(NameMessage, ParsesTheGoldenBody) {
  const std::string body = golden("name-message.bin");
  const auto message = parse_name_message(view(body));
  ASSERT_TRUE(message) << message.error().display();
  EXPECT_EQ(message->name, "Chapitre 1 \xE2\x80\x94 brouillon.docx");
  // The fifth byte is zero, so without the length of 6 the expected text would stop after four
  // bytes.
  EXPECT_EQ(text(message->file), std::string("\x50\x4B\x03\x04\x00\xFF", 6));
}

enum class Parser { Manifest, Save, Name };

// One row of the refusal table: the body, the parser it goes to and the text the error must
// display.
struct Refusal {
  std::string what;
  Parser parser;
  std::string body;
  std::string error;  // a trailing "*" matches any rest
};

// The three parsers answer with different types, so the result is reduced to success or its error
// and one loop can serve them all. The views are dropped before the body can go away.
Result<void> parse_with(Parser parser, const std::string& body) {
  const auto drop = [](const auto& parsed) -> Result<void> {
    if (!parsed) return fail(parsed.error());
    return {};
  };
  switch (parser) {
    case Parser::Manifest:
      return drop(parse_manifest_message(view(body)));
    case Parser::Save:
      return drop(parse_save_message(view(body)));
    case Parser::Name:
      return drop(parse_name_message(view(body)));
  }
  return {};
}

TEST(Framings, RefuseEveryMalformedBodyWithItsText) {
  const std::string m = part(kSmallManifest);
  // Ends right after an entry count of 1, so whatever is appended is read as the length and bytes
  // of the first entry's name.
  const std::string one_entry_head = m + part("") + u32(1);
  // Each row breaks one step of the reading order, and the text names the step that failed. In
  // "save name longer" the length says 20 but only 15 bytes follow. In "save fewer entries than
  // counted" the first of two entries is whole, so the failure is the second one's name.
  const Refusal cases[] = {
      {"golden empty", Parser::Manifest, golden("refused/empty.bin"),
       "bad request: message too short"},
      {"golden zero manifest", Parser::Manifest, golden("refused/zero-manifest.bin"),
       "manifest: parse error*"},
      {"golden manifest longer", Parser::Manifest, golden("refused/manifest-longer.bin"),
       "bad request: manifest longer than the message"},
      {"golden no count", Parser::Save, golden("refused/save-no-count.bin"),
       "bad request: message too short for the entry count"},
      {"golden 257 entries", Parser::Save, golden("refused/save-257-entries.bin"),
       "bad request: too many entries"},
      {"golden extra byte", Parser::Save, golden("refused/save-extra-byte.bin"),
       "bad request: bytes left after the last entry"},
      {"golden name not UTF-8", Parser::Save, golden("refused/save-name-not-utf8.bin"),
       "bad request: an entry name is not UTF-8"},
      {"three bytes", Parser::Manifest, "\x01\x00\x00", "bad request: message too short"},
      {"manifest not a manifest", Parser::Manifest, part("{}"), "manifest: missing field `format`"},
      {"save empty", Parser::Save, "", "bad request: message too short for the manifest"},
      {"save manifest longer", Parser::Save, u32(99) + "{}",
       "bad request: message too short for the manifest"},
      {"save bad manifest before the rest", Parser::Save, part("[]"),
       "manifest: invalid type: expected a manifest object"},
      {"save no snapshot length", Parser::Save, m + "\x01\x00",
       "bad request: message too short for the Loro snapshot"},
      {"save snapshot longer", Parser::Save, m + u32(5) + "abcd",
       "bad request: message too short for the Loro snapshot"},
      {"save name longer", Parser::Save, one_entry_head + u32(20) + "journals/a.loro",
       "bad request: message too short for the entry name"},
      {"save no data length", Parser::Save, one_entry_head + part("journals/a.loro") + "\x00",
       "bad request: message too short for the entry bytes"},
      {"save data longer", Parser::Save, one_entry_head + part("journals/a.loro") + u32(3) + "xy",
       "bad request: message too short for the entry bytes"},
      {"save fewer entries than counted", Parser::Save,
       m + part("") + u32(2) + part("journals/a.loro") + part("x"),
       "bad request: message too short for the entry name"},
      {"name empty", Parser::Name, "", "bad request: message too short"},
      {"name longer", Parser::Name, u32(10) + "abc", "bad request: name longer than the message"},
      {"name not UTF-8", Parser::Name, part("\xC3(") + "file",
       "bad request: the name is not UTF-8"},
  };
  for (const Refusal& refusal : cases) {
    const auto parsed = parse_with(refusal.parser, refusal.body);
    ASSERT_FALSE(parsed) << refusal.what;
    const std::string display = parsed.error().display();
    if (refusal.error.ends_with("*")) {
      // The star is cut off and the rest compared as a prefix: "manifest: parse error*" checks the
      // first 21 characters and leaves the parser's own details open.
      EXPECT_TRUE(display.starts_with(refusal.error.substr(0, refusal.error.size() - 1)))
          << refusal.what << ": " << display;
    } else {
      EXPECT_EQ(display, refusal.error) << refusal.what;
    }
  }
}

TEST(Framings, AnEmptyNameAndAnEmptySaveAreParsed) {
  // The results are views: the bodies must outlive them.
  const std::string name_body = part("") + "bytes";
  const auto name = parse_name_message(view(name_body));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->name, "");
  EXPECT_EQ(text(name->file), "bytes");
  // Even an empty save carries its snapshot length and its entry count, here two groups of four
  // zero bytes after the manifest.
  const std::string save_body = part(kSmallManifest) + part("") + u32(0);
  const auto save = parse_save_message(view(save_body));
  ASSERT_TRUE(save) << save.error().display();
  EXPECT_TRUE(save->entries.empty());
}

}  // namespace
}  // namespace tansel::library
