/*
 * Drives the command dispatcher through invoke_handler with real files in a folder made for each
 * test, and checks the replies word for word along with the files they leave behind. start() hands
 * over a call whose resolver puts the reply in a shared slot; invoke() then turns the GLib main
 * loop until that slot is filled, and invoke_json() and create() build on it. The library,
 * folders, launch files, preview and book locks are registered as app states before the first
 * call. Replies land on the test's own thread, so a test that waits for one has to keep turning
 * the loop.
 */
#include "app/dispatcher.h"

#include <fmt/format.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "app/dirs.h"
#include "app/states.h"
#include "export/commands.h"
#include "journal/book_locks.h"
#include "library/book_archive.h"
#include "library/library_index.h"
#include "test_app_handle.h"

namespace tansel::app {
namespace {

namespace fs = std::filesystem;
using shell::Reply;

// Copies the characters alone, with no terminating zero, so a body holds exactly the text given.
Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Writes the low 32 bits with the least significant byte first, whatever the host's own byte
// order: 300 becomes 2c 01 00 00.
void put_u32(Bytes& out, std::size_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Layout P: the manifest's length, the manifest, then the snapshot.
Bytes manifest_message(const std::string& id, const std::string& title, std::string_view snapshot) {
  // The length in front counts the bytes of the serialised text, so the manifest has to be dumped
  // before anything is put in the body.
  const std::string manifest =
      nlohmann::json{{"format", 1}, {"id", id}, {"title", title}, {"schema", 3}}.dump();
  Bytes body;
  put_u32(body, manifest.size());
  body.insert(body.end(), manifest.begin(), manifest.end());
  // The snapshot has no length of its own: it is whatever follows the manifest, and so it may be
  // empty or hold arbitrary bytes.
  body.insert(body.end(), snapshot.begin(), snapshot.end());
  return body;
}

// Runs the dispatcher against a fresh data folder and library, finishing calls on this
// thread's main loop as the window shell does.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep apart tests that run at the same time in several
    // processes; the removal below clears what an earlier run with the same id may have left.
    root_ = fs::temp_directory_path() /
            ("dispatcher-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    dirs_ = dirs_new(root_ / "data");
    fs::create_directories(root_ / "data");
    // The load starts from a cleared root, with no index and no books. A failure ends SetUp here,
    // because the lines below dereference the result.
    auto library = library::load_library(root_ / "Tansel", root_ / "data" / "library.json");
    ASSERT_TRUE(library) << library.error().display();
    auto state = std::make_shared<library::LibraryState>();
    state->library = std::move(*library);
    // Points the backups at the same folder as dirs_, so that tests can look for the copies under
    // dirs_.backups.
    state->library.backups_folder = dirs_.backups;
    app_.states().add(state);
    app_.states().add(std::make_shared<Dirs>(dirs_));
    // The fixture keeps its own share of this state, so a test can fill the very object that
    // library_take_opened empties.
    pending_ = std::make_shared<PendingOpen>();
    app_.states().add(pending_);
    app_.states().add(std::make_shared<exports::PreviewState>());
    app_.states().add(std::make_shared<journal::BookLocks>());
  }
  void TearDown() override {
    // The runtime is stopped before the folder goes, since the work it carries uses files under
    // root_.
    runtime_.stop();
    fs::remove_all(root_);
  }

  // Starts a call; its reply lands in `*slot` on the main loop. False when not handled.
  bool start(std::string name, std::variant<nlohmann::json, Bytes> args,
             std::shared_ptr<std::optional<Reply>> slot,
             std::map<std::string, std::string> headers = {}) {
    // The resolver holds a share of the slot, so the slot stays alive until the reply comes even
    // if the caller has let go of it. An empty optional means that no reply has come yet.
    shell::Call call{std::move(name),
                     std::move(args),
                     std::move(headers),
                     "main",
                     &app_,
                     shell::Resolver([slot](Reply reply) { *slot = std::move(reply); })};
    return invoke_handler(runtime_, call);
  }

  // Waits for the reply and returns a copy of it. The name must be one that the dispatcher
  // handles: with no call under way nothing would ever fill the slot, and the loop would not end.
  // The TRUE lets each turn sleep until there is an event, so waiting does not spin.
  Reply invoke(std::string name,
               std::variant<nlohmann::json, Bytes> args = nlohmann::json::object(),
               std::map<std::string, std::string> headers = {}) {
    auto slot = std::make_shared<std::optional<Reply>>();
    EXPECT_TRUE(start(std::move(name), std::move(args), slot, std::move(headers)));
    while (!slot->has_value()) g_main_context_iteration(nullptr, TRUE);
    return **slot;
  }

  nlohmann::json invoke_json(std::string name,
                             std::variant<nlohmann::json, Bytes> args = nlohmann::json::object()) {
    const Reply reply = invoke(std::move(name), std::move(args));
    // A reply of another kind is reported together with its body before the parse, which throws on
    // text that is not JSON and so ends the test.
    EXPECT_EQ(reply.kind, Reply::Kind::Json) << reply.body;
    return nlohmann::json::parse(reply.body);
  }

  // Goes through book_create instead of writing an archive by hand, so the book is both on disk
  // and in the loaded library. The returned path is the one the command chose from the title.
  std::string create(const std::string& id, const std::string& title, std::string_view snapshot) {
    const auto entry = invoke_json("book_create", manifest_message(id, title, snapshot));
    return entry.at("path").get<std::string>();
  }

  fs::path root_;
  Dirs dirs_;
  TestAppHandle app_;
  std::shared_ptr<PendingOpen> pending_;
  // Declared last and therefore destroyed first, before the handle and the states that running
  // calls refer to.
  core::Runtime runtime_{4, 2};
};

const std::string kId = "0b5e1c3a-1111-4222-8333-444455556666";

TEST_F(DispatcherTest, UnknownNamesAreLeftToTheShell) {
  // Names are matched exactly: a capital letter, a trailing space and an empty name each count as
  // unknown. This uses start(), since invoke() would wait for a reply that is not due.
  for (const char* name : {"Library_list", "library_list ", "", "nope"}) {
    auto slot = std::make_shared<std::optional<Reply>>();
    EXPECT_FALSE(start(name, nlohmann::json::object(), slot)) << name;
  }
}

// Declared ahead of its definition because the table of refusals needs a model that reads without
// error.
nlohmann::json export_model();

// Every input kind of the manifests, refused in the window shell's words before the command
// runs: "command {command} missing required key {argument}" for an absent argument, "invalid
// args `{argument}` for command `{command}`: {message}" for one that does not read.
TEST_F(DispatcherTest, BadInputsAreRefusedBeforeAnyFileIsTouched) {
  // The book really exists, so none of the refusals for this id can be put down to an unknown
  // book.
  create(kId, "Night", "snapshot");
  // Complete but for one field, so the message has to name that field and nothing else.
  auto without_title = export_model();
  without_title.erase("title");
  // One bad call and the whole reply expected for it. The kind tells the two layers apart: BadCall
  // comes from reading the arguments, Failure from the command's own check of its body and
  // headers.
  struct Case {
    const char* name;
    std::variant<nlohmann::json, Bytes> args;
    Reply::Kind kind;
    std::string text;
    std::map<std::string, std::string> headers;
  };
  // Rows refused while the arguments are read; these replies carry no error kind.
  const auto refused = [](const char* name, std::variant<nlohmann::json, Bytes> args,
                          std::string text) {
    return Case{name, std::move(args), Reply::Kind::BadCall, std::move(text), {}};
  };
  // Rows refused as a bad request; the loop below expects the error kind badRequest for them.
  const auto bad_request = [](const char* name, std::variant<nlohmann::json, Bytes> args,
                              std::string text, std::map<std::string, std::string> headers = {}) {
    return Case{name, std::move(args), Reply::Kind::Failure, std::move(text), std::move(headers)};
  };
  // The rows sit on the edges of each type. 4294967296 is 2^32, one more than a u32 holds, so it
  // is an invalid value, as is -1 for a u64; 1.5 and even 1.0 are an invalid type, because a
  // floating point number is not taken for an integer. Raw bytes sent to a command that wants
  // named arguments count as a missing key, and a header value with bytes outside ASCII counts as
  // a missing header.
  const Case cases[] = {
      refused("book_open", nlohmann::json::object(), "command book_open missing required key id"),
      refused("book_open", bytes_of("raw"), "command book_open missing required key id"),
      refused("book_open", nlohmann::json{{"id", 7}},
              "invalid args `id` for command `book_open`: invalid type: integer `7`, expected a "
              "string"),
      refused("book_open", nlohmann::json{{"id", nullptr}},
              "invalid args `id` for command `book_open`: invalid type: null, expected a string"),
      refused("book_rename", nlohmann::json{{"id", kId}, {"title", nlohmann::json::array()}},
              "invalid args `title` for command `book_rename`: invalid type: sequence, expected "
              "a string"),
      refused("book_duplicate", nlohmann::json{{"id", kId}, {"title", "Copy"}},
              "command book_duplicate missing required key now"),
      refused("journal_trim", nlohmann::json{{"id", kId}, {"count", -1}},
              "invalid args `count` for command `journal_trim`: invalid value: integer `-1`, "
              "expected u64"),
      refused("journal_trim", nlohmann::json{{"id", kId}, {"count", 1.5}},
              "invalid args `count` for command `journal_trim`: invalid type: floating point "
              "`1.5`, expected u64"),
      refused("journal_trim", nlohmann::json{{"id", kId}, {"count", "2"}},
              "invalid args `count` for command `journal_trim`: invalid type: string \"2\", "
              "expected u64"),
      refused("book_keep_before_format", nlohmann::json{{"id", kId}, {"schema", 4294967296}},
              "invalid args `schema` for command `book_keep_before_format`: invalid value: "
              "integer `4294967296`, expected u32"),
      refused("book_keep_before_format", nlohmann::json{{"id", kId}, {"schema", 1.0}},
              "invalid args `schema` for command `book_keep_before_format`: invalid type: "
              "floating point `1.0`, expected u32"),
      refused("export_page_svg", nlohmann::json{{"id", true}, {"index", 0}},
              "invalid args `id` for command `export_page_svg`: invalid type: boolean `true`, "
              "expected u64"),
      refused("export_file", nlohmann::json{{"format", "pdf"}},
              "command export_file missing required key model"),
      refused("export_file", nlohmann::json{{"model", without_title}, {"format", "pdf"}},
              "invalid args `model` for command `export_file`: missing field `title`"),
      refused("export_file", nlohmann::json{{"model", export_model()}, {"format", "odt"}},
              "invalid args `format` for command `export_file`: unknown variant `odt`, expected "
              "one of `pdf`, `docx`, `epub`, `md`"),
      refused("export_file",
              nlohmann::json{{"model", export_model()}, {"format", "md"}, {"markdown", 3}},
              "invalid args `markdown` for command `export_file`: invalid type: integer `3`, "
              "expected a string"),
      refused("export_preview", nlohmann::json{{"model", 5}},
              "invalid args `model` for command `export_preview`: invalid type: integer `5`, "
              "expected struct ExportModel"),
      bad_request("book_save", nlohmann::json::object(), "bad request: expected raw bytes"),
      bad_request("book_save_with_entries", nlohmann::json{{"id", kId}},
                  "bad request: expected raw bytes"),
      // The header is taken before the body.
      bad_request("journal_append", nlohmann::json::object(),
                  "bad request: missing header book-id"),
      bad_request("journal_append", nlohmann::json::object(), "bad request: missing header book-id",
                  {{"book-id", "caf\xc3\xa9"}}),
      bad_request("journal_append", nlohmann::json::object(), "bad request: expected raw bytes",
                  {{"book-id", kId}}),
  };
  for (const auto& c : cases) {
    const Reply reply = invoke(c.name, c.args, c.headers);
    EXPECT_EQ(reply.kind, c.kind) << c.name << ": " << reply.body;
    EXPECT_EQ(reply.body, c.text);
    EXPECT_EQ(reply.error_kind, c.kind == Reply::Kind::Failure ? "badRequest" : "");
  }
  // Creating the book makes none of these folders, while an opening, an append or an export that
  // got through would, so their absence shows that every refusal came before the file work.
  EXPECT_FALSE(fs::exists(dirs_.backups));
  EXPECT_FALSE(fs::exists(dirs_.journal));
  EXPECT_FALSE(fs::exists(root_ / "Tansel" / "Exports"));
}

// An absent optional argument and a null one both read as none: the command runs and refuses
// a Markdown export without its text in its own words.
TEST_F(DispatcherTest, AnOptionalArgumentMayBeAbsentOrNull) {
  const auto without = nlohmann::json{{"model", export_model()}, {"format", "md"}};
  // Copied before the key is added, so the two calls differ in nothing but the null.
  auto with_null = without;
  with_null["markdown"] = nullptr;
  for (const auto& args : {without, with_null}) {
    const Reply reply = invoke("export_file", args);
    // Failure and not BadCall: the argument was accepted as none, and the refusal is the command's
    // own.
    EXPECT_EQ(reply.kind, Reply::Kind::Failure);
    EXPECT_EQ(reply.body, "bad request: the Markdown export needs the Markdown text");
  }
}

// Takes one book through the commands in turn. Each step relies on what the earlier ones left, so
// the order of the calls matters.
TEST_F(DispatcherTest, LibraryAndBookCommandsAnswerInTheirForms) {
  EXPECT_EQ(invoke_json("library_folder"), (root_ / "Tansel").string());
  EXPECT_EQ(invoke_json("library_list"), nlohmann::json::array());

  const std::string path = create(kId, "Night", "first snapshot");
  EXPECT_EQ(fs::path(path).filename(), "Night.tansel");

  const Reply opened = invoke("book_open", nlohmann::json{{"id", kId}});
  // The raw reply is the snapshot alone, without the manifest that was sent in front of it.
  ASSERT_EQ(opened.kind, Reply::Kind::Raw);
  EXPECT_EQ(opened.body, "first snapshot");
  ASSERT_TRUE(fs::is_directory(dirs_.backups / kId));
  // The empty braces stand for the end iterator, so this counts the entries. It is taken after the
  // first opening, which accounts for the one copy.
  const auto copies = std::distance(fs::directory_iterator(dirs_.backups / kId), {});
  EXPECT_EQ(copies, 1);

  const auto saved = invoke_json("book_save", manifest_message(kId, "Night", "second"));
  EXPECT_EQ(saved.at("id"), kId);
  EXPECT_EQ(invoke("book_open", nlohmann::json{{"id", kId}}).body, "second");

  // A new title also renames the file on disk, while the id stays the key by which the book is
  // found.
  const auto renamed = invoke_json("book_rename", nlohmann::json{{"id", kId}, {"title", "Day"}});
  EXPECT_EQ(fs::path(renamed.at("path").get<std::string>()).filename(), "Day.tansel");

  // The duplicate gets an id of its own. The time is supplied by the caller and comes back
  // unchanged as createdAt, which lets the test compare it exactly.
  const auto copy = invoke_json(
      "book_duplicate",
      nlohmann::json{{"id", kId}, {"title", "Day copy"}, {"now", "2026-01-02T03:04:05.006Z"}});
  EXPECT_NE(copy.at("id"), kId);
  EXPECT_EQ(copy.at("manifest").at("createdAt"), "2026-01-02T03:04:05.006Z");

  // Asked twice on purpose: with the copy already in place the command must answer null again and
  // not fail.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(invoke_json("book_keep_before_format", nlohmann::json{{"id", kId}, {"schema", 1}}),
              nullptr);
  }
  EXPECT_TRUE(fs::exists(dirs_.backups / kId / "before-format-1.tansel"));

  // A book without extra entries lists an empty array, but reading an entry that it lacks is a
  // failure.
  EXPECT_EQ(invoke_json("book_entry_names", nlohmann::json{{"id", kId}}), nlohmann::json::array());
  EXPECT_EQ(
      invoke("book_entry_read", nlohmann::json{{"id", kId}, {"name", "journals/x.loro"}}).kind,
      Reply::Kind::Failure);
  const Reply unknown = invoke("book_open", nlohmann::json{{"id", "nobody"}});
  EXPECT_EQ(unknown.body, "no book nobody in the library");
  EXPECT_EQ(unknown.error_kind, "unknownBook");
  // The original and its duplicate; the failed calls in between added nothing.
  EXPECT_EQ(invoke_json("library_list").size(), 2u);
}

TEST_F(DispatcherTest, AFailedOpeningCopyIsOnlyALineOnStandardError) {
  create(kId, "Night", "snapshot");
  // A file where the backups folder should be: no copy can be made.
  std::ofstream(dirs_.backups) << "in the way";
  ::testing::internal::CaptureStderr();
  // Only output written before the reply arrives is sure to be captured, so the command has to
  // report the failed copy before it answers.
  const Reply opened = invoke("book_open", nlohmann::json{{"id", kId}});
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened.kind, Reply::Kind::Raw);
  EXPECT_EQ(opened.body, "snapshot");
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // of the prefix. The cause after "disk: " is left open.
  EXPECT_EQ(stderr_text.rfind("backup of book " + kId + " failed: disk: ", 0), 0u) << stderr_text;
  // A single newline means that the whole report is one line.
  EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 1);
}

TEST_F(DispatcherTest, LaunchBooksAreTakenOnce) {
  const fs::path outside = root_ / "elsewhere";
  fs::create_directories(outside);
  create(kId, "Night", "s");
  // Moving the finished file gives a readable book archive that lies outside the library folder.
  fs::rename(root_ / "Tansel" / "Night.tansel", outside / "Night.tansel");
  {
    // The lock guards the lists shared with the command. The scope ends before the call, so the
    // lock is free again when the command needs them.
    const std::lock_guard lock(pending_->lock);
    pending_->books = {outside / "Night.tansel", outside / "missing.tansel"};
  }
  const auto first = invoke_json("library_take_opened");
  // Two paths were pending but one entry comes back: the missing file is passed over without
  // failing the call. The second call then finds the list empty.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].at("path"), (outside / "Night.tansel").string());
  EXPECT_EQ(invoke_json("library_take_opened"), nlohmann::json::array());
}

TEST_F(DispatcherTest, JournalCommandsKeepTheUpdates) {
  // The journal takes its book's id from a header, because the body is the raw update itself.
  const std::map<std::string, std::string> header{{"book-id", kId}};
  for (const char* update : {"one", "two", "three"}) {
    const Reply appended = invoke("journal_append", bytes_of(update), header);
    EXPECT_EQ(appended.body, "null");
  }
  // A good body without the header is refused, and the reading below shows that it added no
  // update.
  EXPECT_EQ(invoke("journal_append", bytes_of("x")).body, "bad request: missing header book-id");
  // The count says how many of the oldest updates to drop: of one, two and three, a count of 1
  // leaves two and three.
  EXPECT_EQ(invoke_json("journal_trim", nlohmann::json{{"id", kId}, {"count", 1}}), nullptr);
  const Reply read = invoke("journal_read", nlohmann::json{{"id", kId}});
  ASSERT_EQ(read.kind, Reply::Kind::Raw);
  // The count, then each update with its length.
  const std::string expected = std::string("\x02\0\0\0\x03\0\0\0two\x05\0\0\0three", 20);
  // Little-endian throughout: the count 2, then 3 and "two", then 5 and "three", which makes 4 + 4
  // + 3 + 4 + 5 = 20 bytes. The size is passed to the string because the literal has zero bytes,
  // at the first of which it would otherwise end.
  EXPECT_EQ(read.body, expected);
}

// Many calls at once on many books: every call answers, no save is lost, no file is torn.
TEST_F(DispatcherTest, ConcurrentCallsOnManyBooksCompleteWithoutLosingASave) {
  // 20 and 3 have no common factor, so the remainders taken below pair every book with each of the
  // three kinds of call within any 60 calls in a row.
  constexpr int kBooks = 20;
  constexpr int kCalls = 1000;
  std::vector<std::string> ids;
  for (int b = 0; b < kBooks; ++b) {
    // Padding to twelve digits keeps the ids in one shape: 7 becomes 000000000007.
    ids.push_back(fmt::format("0b5e1c3a-1111-4222-8333-{:012d}", b));
    create(ids.back(), fmt::format("Book {}", b), "v0");
  }
  std::vector<std::shared_ptr<std::optional<Reply>>> slots;
  std::vector<std::string> kinds;
  std::map<std::string, std::set<std::string>> saved;  // every snapshot sent per book
  for (int i = 0; i < kCalls; ++i) {
    auto slot = std::make_shared<std::optional<Reply>>();
    const std::string& id = ids[static_cast<std::size_t>(i % kBooks)];
    switch (i % 3) {
      case 0: {
        // The call's number and a length of its own make each snapshot unique: call 3 sends "v3-"
        // and 1003 times x. A mixture of two saves, or a save cut short, therefore matches none of
        // those recorded.
        const std::string snapshot = fmt::format("v{}-{}", i, std::string(1000 + i, 'x'));
        saved[id].insert(snapshot);
        // The main loop is not turned while calls are being started, so they pile up and overlap
        // instead of running one by one.
        ASSERT_TRUE(start("book_save", manifest_message(id, "Book", snapshot), slot));
        kinds.push_back("save");
        break;
      }
      case 1:
        ASSERT_TRUE(start("book_open", nlohmann::json{{"id", id}}, slot));
        // The text serves as a label in failures and also carries the id to the checking loop.
        kinds.push_back("open " + id);
        break;
      default:
        ASSERT_TRUE(start("library_list", nlohmann::json::object(), slot));
        kinds.push_back("list");
    }
    slots.push_back(slot);
  }
  // Waiting in the order of starting is enough: each turn of the loop may fill later slots too,
  // and their wait then ends at once.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    while (!slots[i]->has_value()) g_main_context_iteration(nullptr, TRUE);
    const Reply& reply = **slots[i];
    ASSERT_NE(reply.kind, Reply::Kind::Failure) << kinds[i] << ": " << reply.body;
    // The order of overlapping calls is not fixed, so an opening may see the first content or
    // whichever snapshot was sent for that book, but it must be a whole one.
    if (kinds[i].rfind("open ", 0) == 0) {
      const std::string id = kinds[i].substr(5);
      EXPECT_TRUE(reply.body == "v0" || saved[id].count(reply.body)) << "torn snapshot of " << id;
    }
  }
  // The last save of each book is the one its file holds.
  for (const auto& id : ids) {
    // By now every save has answered, so "v0" is no longer accepted. Which save came last is not
    // known here, hence the check against all that were sent for the book.
    const Reply opened = invoke("book_open", nlohmann::json{{"id", id}});
    EXPECT_TRUE(saved[id].count(opened.body)) << id;
  }
  // The saves give every book the same title, and still no book may take another's place in the
  // list.
  EXPECT_EQ(invoke_json("library_list").size(), static_cast<std::size_t>(kBooks));
}

// Reads the fixture afresh for each caller, which may then change its own copy. A file that cannot
// be read makes the parse throw.
nlohmann::json export_model() {
  std::ifstream file(std::string(TANSEL_FIXTURES) + "/export/base_model.json");
  return nlohmann::json::parse(file);
}

// The layout and the file writing run on the blocking pool; the task answers when they end.
TEST_F(DispatcherTest, ExportCommandsLayOutOnThePoolAndKeepTheNewestPreview) {
  // The written file is shown through a recording stand-in of the file manager (the reveal
  // runs on its own thread, so the stand-in stays on PATH for the rest of this process).
  fs::create_directories(root_ / "reveals");
  ::setenv("PATH", (std::string(TANSEL_FIXTURES) + "/reveal:" + std::getenv("PATH")).c_str(), 1);
  ::setenv("TANSEL_REVEAL_RECORD", (root_ / "reveals").c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  const auto first = invoke_json("export_preview", nlohmann::json{{"model", export_model()}});
  const auto second = invoke_json("export_preview", nlohmann::json{{"model", export_model()}});
  // The same model laid out twice still gets a new id, one higher, so the id stands for the
  // request and not for the content.
  EXPECT_EQ(second.at("id").get<std::uint64_t>(), first.at("id").get<std::uint64_t>() + 1);
  ASSERT_GT(second.at("pages").get<std::uint32_t>(), 0u);

  const auto svg =
      invoke_json("export_page_svg", nlohmann::json{{"id", second.at("id")}, {"index", 0}});
  EXPECT_NE(svg.get<std::string>().find("<svg"), std::string::npos);
  // The second preview has replaced the first, and the old id is refused even though both came
  // from the same model.
  EXPECT_EQ(
      invoke("export_page_svg", nlohmann::json{{"id", first.at("id")}, {"index", 0}}).body,
      fmt::format("bad request: preview {} is out of date", first.at("id").get<std::uint64_t>()));

  auto model = export_model();
  // The field still reads as a number, so the arguments are accepted and the refusal comes as a
  // Failure from the command.
  model["format"] = 2;
  const Reply refused = invoke("export_preview", nlohmann::json{{"model", model}});
  EXPECT_EQ(refused.kind, Reply::Kind::Failure);
  EXPECT_EQ(refused.body, "bad request: export model format 2 (this Tansel reads 1)");

  const auto written = invoke_json(
      "export_file",
      nlohmann::json{{"model", export_model()}, {"format", "md"}, {"markdown", "# Dust\n"}});
  const fs::path path = written.at("path").get<std::string>();
  // The call names no path; the reply tells where the file went, and the text in it is exactly
  // what was passed.
  EXPECT_EQ(path, root_ / "Tansel" / "Exports" / "The Salt Road.md");
  std::ifstream markdown(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(markdown), {}), "# Dust\n");
  EXPECT_EQ(invoke("export_file", nlohmann::json{{"model", export_model()}, {"format", "md"}}).body,
            "bad request: the Markdown export needs the Markdown text");
  // The written file was shown (its folder, with no file manager on the session bus).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The reply does not wait for the reveal, so this looks every 20 ms and gives up after 20
  // seconds. The steady clock keeps a change of the system time from altering the wait.
  while (fs::is_empty(root_ / "reveals") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::is_empty(root_ / "reveals"));
}

}  // namespace
}  // namespace tansel::app
