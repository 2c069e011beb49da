/*
 * Checks how the identity file is created, written, normalised and recovered. Most tests put a
 * text at the record's path, load it through the fixture, and then look at three things: the
 * answered record, the text now in the file, and the copy set aside for damage. A file in normal
 * form is left untouched, one with odd entries is rewritten, and one that does not parse or has
 * the wrong shape is first copied aside and then replaced. The last test covers the rule for ids
 * on its own.
 */
#include "identity/record.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "identity_files.h"

namespace tansel::identity {
namespace {

using tansel::testing::read_file;
using testing::IdentityFiles;
using IdentityRecord = IdentityFiles;

const std::string kOwn = "own-1";

// The id goes in unescaped, so it must hold no quote or backslash.
std::string compact(const std::string& id) {
  return R"({"id":")" + id + R"(","mine":[")" + id + R"("],"refused":[],"names":{}})";
}

TEST_F(IdentityRecord, FirstLoadCreatesThePrettyFileWithANewId) {
  const Identity made = loaded();
  EXPECT_TRUE(std::regex_match(made.id, std::regex("[0-9a-f]{32}"))) << made.id;
  EXPECT_EQ(made.mine, std::vector<std::string>{made.id});
  EXPECT_TRUE(made.refused.empty());
  EXPECT_TRUE(made.names.empty());
  // Pins the exact layout: two spaces of indent, empty lists and objects on one line, and no
  // newline at the end.
  EXPECT_EQ(text(), "{\n  \"id\": \"" + made.id + "\",\n  \"mine\": [\n    \"" + made.id +
                        "\"\n  ],\n  \"refused\": [],\n  \"names\": {}\n}");
  // A second load answers the same id, so the first one stored it instead of making a new one each
  // time.
  EXPECT_EQ(loaded(), made);
  EXPECT_NE(made.id, new_identity()->id);
}

// The names go in as "b", "B" and come out as "B", "b", since byte 0x42 sorts before 0x62. Letters
// beyond ASCII stay as UTF-8 bytes, while quotes are escaped.
TEST_F(IdentityRecord, WritesListsAndNamesOnePerLineInByteOrder) {
  const Identity record{"a", {"a", "b"}, {"c"}, {{"b", "Zo\xC3\xAB \"x\""}, {"B", "up"}}};
  ASSERT_TRUE(save_identity(path(), record).has_value());
  EXPECT_EQ(text(),
            "{\n  \"id\": \"a\",\n  \"mine\": [\n    \"a\",\n    \"b\"\n  ],\n"
            "  \"refused\": [\n    \"c\"\n  ],\n  \"names\": {\n    \"B\": \"up\",\n"
            "    \"b\": \"Zo\xC3\xAB \\\"x\\\"\"\n  }\n}");
  // The two UTF-8 bytes stand in an ordinary literal between the raw ones, because a raw literal
  // does not process \x escapes.
  EXPECT_EQ(identity_to_json(record),
            R"({"id":"a","mine":["a","b"],"refused":["c"],"names":{"B":"up","b":"Zo)"
            "\xC3\xAB"
            R"( \"x\""}})");
  EXPECT_EQ(loaded(), record);
}

// Key order, surrounding white space and absent "refused" or "names" do not count as a difference:
// they load as the same record and cause no rewrite.
TEST_F(IdentityRecord, ANormalisedFileIsNeverRewritten) {
  for (const std::string& stored :
       {compact(kOwn), std::string(R"({"names":{},"refused":[],"mine":["own-1"],"id":"own-1"})"),
        std::string(R"( {"id":"own-1","mine":["own-1"]} )")}) {
    write(stored);
    const auto before = stamp();
    EXPECT_EQ(loaded(), (Identity{kOwn, {kOwn}, {}, {}}));
    EXPECT_EQ(text(), stored);
    EXPECT_EQ(stamp(), before);
    EXPECT_FALSE(std::filesystem::exists(damaged()));
  }
}

TEST_F(IdentityRecord, NormalisesListsAndNamesAndRewritesTheFile) {
  const std::string long_name(250, 'n');
  write(R"({"id":"own-1","mine":["x","x","own-1","y","bad id",")" + std::string(65, 'z') +
        R"("],"refused":["own-1","r","r",""],"names":{"k":"   )" + long_name +
        R"(","blank":"   ","bad key":"v","w":" \u3000 Ann\u00a0"},"extra":[1]})");
  // The own id moves to the front of mine, then "x" and "y" follow once each, while invalid ids
  // are dropped. The own id may stay in refused. Names are trimmed before they are cut: "k" has
  // three spaces and 250 letters and keeps 200 letters, where cutting first would leave 197. A
  // blank name stays as an empty text, but an invalid key goes.
  const Identity expected{kOwn,
                          {kOwn, "x", "y"},
                          {kOwn, "r"},
                          {{"blank", ""}, {"k", std::string(200, 'n')}, {"w", "Ann"}}};
  EXPECT_EQ(loaded(), expected);
  EXPECT_EQ(text(), identity_file_text(expected));
  // Unknown keys do not survive a rewrite.
  EXPECT_EQ(text().find("extra"), std::string::npos);
}

TEST_F(IdentityRecord, CopiesADamagedFileAsideAndSalvagesItsId) {
  struct Case {
    const char* what;
    std::string stored;
    std::string salvaged;  // empty: a new id
  };
  // The id is sought in the raw text, so it can be found even where the JSON is broken, as in the
  // row with 300 open brackets. What is found must still be a complete, valid id: an unclosed
  // "abc, 65 characters or a byte that is not UTF-8 lead to a new one.
  const Case cases[] = {
      {"empty", "", ""},
      {"no mine", R"({"id": "kept-7"})", "kept-7"},
      {"65-character id", R"({"id":")" + std::string(65, 'a') + R"(","mine":[]})", ""},
      {"cut inside the id", R"({"id":"abc)", ""},
      {"not JSON", R"(id "id" :  "salvage-me" trailing)", "salvage-me"},
      {"key twice", R"({"id":"two","mine":["two"],"id":"two"})", "two"},
      {"null list", R"({"id":"n","mine":["n"],"refused":null})", "n"},
      {"name not a text", R"({"id":"n","mine":["n"],"names":{"a":1}})", "n"},
      {"text after the object", R"({"id":"t","mine":["t"]} x)", "t"},
      {"top level a list", R"(["id"])", ""},
      {"invalid id, no salvage", R"({"id":"a b","mine":[]})", ""},
      {"escaped quote ends the id", R"({"id":"ab\"cd","mine":[]})", ""},
      {"not UTF-8", "{\"id\":\"ascii-id\",\"mine\":[\"\xFF\xFE\"]}", "ascii-id"},
      {"not UTF-8 inside the id", "{\"id\":\"a\xE9\",\"mine\":[]}", ""},
      {"deep nesting", R"({"id":"d","mine":)" + std::string(300, '[') + "}", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the copy of the row before, so that the one read below was made by this load.
    std::filesystem::remove(damaged());
    write(c.stored);
    const Identity record = loaded();
    EXPECT_EQ(read_file(damaged()), c.stored);
    if (c.salvaged.empty()) {
      EXPECT_TRUE(std::regex_match(record.id, std::regex("[0-9a-f]{32}"))) << record.id;
    } else {
      EXPECT_EQ(record.id, c.salvaged);
    }
    // Only the id is carried over. The lists and names start afresh, even where the damaged text
    // still held readable ones.
    EXPECT_EQ(record, (Identity{record.id, {record.id}, {}, {}}));
    EXPECT_EQ(text(), identity_file_text(record));
  }
}

TEST_F(IdentityRecord, AFailedCopyAsideLeavesTheDamagedFileAndAnswersTheDiskError) {
  write("{broken");
  // A folder under the copy's name makes the copy fail. The load must then stop, since saving a
  // new record would destroy the only text left.
  std::filesystem::create_directory(damaged());
  const auto answer = load_identity(path());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(text(), "{broken");
}

TEST_F(IdentityRecord, AFailedSaveKeepsTheDamagedFileSoTheSameIdIsSalvagedAgain) {
  const std::string stored = R"({"id":"same-id","mine":"not a list"})";
  write(stored);
  block_saves();
  EXPECT_FALSE(load_identity(path()).has_value());
  // The copy is made before the save, so both files hold the damaged text after the failure. Once
  // the blocker is gone, the next load finds the same id again.
  EXPECT_EQ(text(), stored);
  EXPECT_EQ(read_file(damaged()), stored);
  std::filesystem::remove_all(folder_ / ".identity.json.writing");
  EXPECT_EQ(loaded().id, "same-id");
}

TEST_F(IdentityRecord, AFileThatCannotBeReadIsTheDiskErrorAndIsLeftAlone) {
  // A folder in the file's place fails to read. That is not damage: nothing is copied aside and no
  // new record replaces it.
  std::filesystem::create_directory(path());
  const auto answer = load_identity(path());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind(), AppError::Kind::Io);
  EXPECT_TRUE(std::filesystem::is_directory(path()));
  EXPECT_FALSE(std::filesystem::exists(damaged()));
}

TEST_F(IdentityRecord, AMissingFileThatCannotBeSavedGetsNoFile) {
  block_saves();
  // The load fails instead of answering an id that was never stored and would differ the next
  // time.
  EXPECT_FALSE(load_identity(path()).has_value());
  EXPECT_FALSE(exists());
}

TEST(InstallationId, AcceptsOneToSixtyFourLettersDigitsAndDashes) {
  for (const std::string& id : {std::string("a"), std::string("A-9"), std::string(64, 'f')}) {
    EXPECT_TRUE(is_installation_id(id)) << id;
  }
  // Length and letters are checked by byte range: the accented letter is two bytes outside ASCII
  // and fails like the space and the dot.
  for (const std::string& id : {std::string(), std::string(65, 'f'), std::string("a b"),
                                std::string("a.b"), std::string("\xC3\xA9")}) {
    EXPECT_FALSE(is_installation_id(id)) << id;
  }
}

}  // namespace
}  // namespace tansel::identity
