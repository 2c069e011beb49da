/*
 * Checks the calls that change an identity record: adding and removing own ids, refusing and
 * unrefusing, and noting names. SetUp saves a start record, a test runs a call on the path of that
 * file, and the answer is compared with both the expected record and the file. Whether a call
 * wrote is judged from outside, by the file's modification time or its text. A Command hides which
 * function a table row calls, so that one loop can run all rows.
 */
#include "identity/commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "identity_files.h"

namespace tansel::identity {
namespace {

using testing::IdentityFiles;

const std::string kOwn = "own-1";

class IdentityCommands : public IdentityFiles {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test works on a file that was
    // not saved.
    ASSERT_TRUE(save_identity(path(), Identity{kOwn, {kOwn, "m"}, {"r"}, {{"n", "Noted"}}}));
  }
};

using Command = std::function<Result<Identity>(const std::filesystem::path&)>;

// Both halves matter: the answer must be the complete record even where nothing changed, and a
// call without effect must not touch the file. Mine and refused are independent lists: adding "r"
// to mine leaves it refused, and refusing "m" leaves it mine.
TEST_F(IdentityCommands, EachChangeAnswersTheWholeRecordAndWritesOnlyOnChange) {
  struct Case {
    const char* what;
    Command command;
    Identity expected;
  };
  // Turns a generic lambda into a Command. A Command is called with a const path, so auto& f
  // becomes a const path reference.
  const auto p = [](auto f) { return Command(f); };
  const Identity start{kOwn, {kOwn, "m"}, {"r"}, {{"n", "Noted"}}};
  const Case cases[] = {
      {"add a new id",
       p([](auto& f) { return add_mine(f, "new"); }),
       {kOwn, {kOwn, "m", "new"}, {"r"}, {{"n", "Noted"}}}},
      {"add an id already mine", p([](auto& f) { return add_mine(f, "m"); }), start},
      {"add a refused id: in both lists",
       p([](auto& f) { return add_mine(f, "r"); }),
       {kOwn, {kOwn, "m", "r"}, {"r"}, {{"n", "Noted"}}}},
      {"remove a mine id",
       p([](auto& f) { return remove_mine(f, "m"); }),
       {kOwn, {kOwn}, {"r"}, {{"n", "Noted"}}}},
      {"remove an id not mine", p([](auto& f) { return remove_mine(f, "zz"); }), start},
      {"remove a refused id: stays refused", p([](auto& f) { return remove_mine(f, "r"); }), start},
      {"remove any text", p([](auto& f) { return remove_mine(f, "not an id!"); }), start},
      {"refuse a new id",
       p([](auto& f) { return refuse_id(f, "x"); }),
       {kOwn, {kOwn, "m"}, {"r", "x"}, {{"n", "Noted"}}}},
      {"refuse a mine id: stays mine",
       p([](auto& f) { return refuse_id(f, "m"); }),
       {kOwn, {kOwn, "m"}, {"r", "m"}, {{"n", "Noted"}}}},
      {"refuse the own id", p([](auto& f) { return refuse_id(f, kOwn); }), start},
      {"refuse again", p([](auto& f) { return refuse_id(f, "r"); }), start},
      {"unrefuse",
       p([](auto& f) { return unrefuse_id(f, "r"); }),
       {kOwn, {kOwn, "m"}, {}, {{"n", "Noted"}}}},
      {"unrefuse an id not refused", p([](auto& f) { return unrefuse_id(f, "a b"); }), start},
      {"note a name for an id in no list",
       p([](auto& f) { return set_identity_name(f, "other", "  Paul "); }),
       {kOwn, {kOwn, "m"}, {"r"}, {{"n", "Noted"}, {"other", "Paul"}}}},
      {"replace a name",
       p([](auto& f) { return set_identity_name(f, "n", "New"); }),
       {kOwn, {kOwn, "m"}, {"r"}, {{"n", "New"}}}},
      {"the same name", p([](auto& f) { return set_identity_name(f, "n", " Noted\t"); }), start},
      {"a blank name removes",
       p([](auto& f) { return set_identity_name(f, "n", "   "); }),
       {kOwn, {kOwn, "m"}, {"r"}, {}}},
      {"a blank name where none is noted",
       p([](auto& f) { return set_identity_name(f, "none", " "); }), start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the start record for each row, so that no row sees the change of an earlier one. It
    // must come before stamp(), or the save itself would look like a write by the command.
    ASSERT_TRUE(save_identity(path(), start));
    const auto before = stamp();
    const auto answer = c.command(path());
    ASSERT_TRUE(answer.has_value()) << answer.error().display();
    EXPECT_EQ(*answer, c.expected);
    // Reads the file anew, so an answer that was right but never saved fails here.
    EXPECT_EQ(loaded(), c.expected);
    // For example " Noted\t" is trimmed to "Noted", which the record already holds, so the time
    // must stay the same.
    if (c.expected == start) {
      EXPECT_EQ(stamp(), before);
    }
  }
}

TEST_F(IdentityCommands, RefusalsAnswerTheirTextsAndWriteNothing) {
  struct Case {
    Command command;
    std::string text;
  };
  // One character more than the 64 an id may have.
  const std::string long_id(65, 'a');
  const Case cases[] = {
      {[&](auto& f) { return add_mine(f, long_id); }, "bad request: invalid id " + long_id},
      {[](auto& f) { return add_mine(f, ""); }, "bad request: invalid id "},
      {[](auto& f) { return add_mine(f, "a b"); }, "bad request: invalid id a b"},
      {[](auto& f) { return refuse_id(f, "a/b"); }, "bad request: invalid id a/b"},
      {[](auto& f) { return set_identity_name(f, "\xC3\xA9", "x"); },
       "bad request: invalid id \xC3\xA9"},
      {[](auto& f) { return remove_mine(f, kOwn); },
       "bad request: this installation's own id is always mine"},
  };
  // Taken once, before the loop: no row may change the file, so the same text holds for all of
  // them and nothing needs restoring.
  const std::string stored = text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto answer = c.command(path());
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().display(), c.text);
    EXPECT_EQ(text(), stored);
  }
}

// Loading a missing file would create it. That the file is still missing afterwards therefore
// shows that the id was checked before any load.
TEST_F(IdentityCommands, AnInvalidIdIsRefusedBeforeTheFileIsRead) {
  std::filesystem::remove(path());
  EXPECT_FALSE(add_mine(path(), "a b").has_value());
  EXPECT_FALSE(exists());
}

TEST_F(IdentityCommands, ANameIsCutToTwoHundredCharactersAndTheSameNameWritesNothing) {
  std::string name;
  for (int i = 0; i < 300; ++i) name += "\xC3\xA9";  // two bytes, one character
  const auto first = set_identity_name(path(), "long", name);
  ASSERT_TRUE(first.has_value());
  // The limit counts characters, not bytes: 300 characters take 600 bytes, and the 200 kept take
  // 400. A cut at 200 bytes would keep only 100 of them.
  EXPECT_EQ(first->names.at("long"), name.substr(0, 400));
  const auto before = stamp();
  // Passes the uncut name again. It must be cut before it is compared with the stored one, or 300
  // characters would differ from 200 and cause a write.
  ASSERT_TRUE(set_identity_name(path(), "long", name).has_value());
  EXPECT_EQ(stamp(), before);
}

TEST_F(IdentityCommands, AFailedSaveLeavesTheFileAsItWas) {
  const std::string stored = text();
  // Only the sibling used for writing is blocked. The record itself can still be read, so the
  // failure comes from the save and not from the load.
  block_saves();
  const auto answer = add_mine(path(), "new");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(text(), stored);
}

}  // namespace
}  // namespace tansel::identity
