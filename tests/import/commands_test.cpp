// The import commands through the dispatcher, as the page calls them.
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/dirs.h"
#include "app/dispatcher.h"
#include "app/states.h"
#include "app/test_app_handle.h"
#include "core/test_folder.h"

namespace tansel::app {
namespace {

namespace fs = std::filesystem;
using shell::Reply;
using testing::TestFolder;

// TANSEL_FIXTURES must expand to a path text at compile time.
const fs::path kFixtures = fs::path(TANSEL_FIXTURES) / "import";

Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Writes the low 32 bits with the lowest byte first: 10 becomes 0A 00 00 00.
std::string u32(std::uint64_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// Runs commands by name through invoke_handler, with the states that they look up registered in
// SetUp. The data folder is new for each test, so no pending import carries over.
class ImportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dirs_ = dirs_new(data_ / "data");
    app_.states().add(std::make_shared<Dirs>(dirs_));
    // The app and the test share this one object, so a test can fill it after SetUp and see what a
    // command took from it. Dirs, by contrast, is registered as a copy.
    app_.states().add(pending_);
  }
  // Stops the runtime while the app handle, the states and the folder still exist; members are
  // destroyed only after TearDown.
  void TearDown() override { runtime_.stop(); }

  // Makes an asynchronous command look synchronous: the resolver moves the reply into a slot, and
  // the call returns once the slot is filled.
  Reply invoke(std::string name,
               std::variant<nlohmann::json, Bytes> args = nlohmann::json::object()) {
    // Shared with the resolver, so the slot stays valid for as long as the resolver is kept.
    auto slot = std::make_shared<std::optional<Reply>>();
    shell::Call call{
        std::move(name), std::move(args), {}, "main", &app_, shell::Resolver([slot](Reply reply) {
          *slot = std::move(reply);
        })};
    // The loop after this turns GLib's default main context and sleeps while nothing is ready. A
    // reply that is already in the slot skips it.
    EXPECT_TRUE(invoke_handler(runtime_, call));
    while (!slot->has_value()) g_main_context_iteration(nullptr, TRUE);
    return **slot;
  }

  // The answer's JSON text, or the failure's text.
  std::string answer(std::string name,
                     std::variant<nlohmann::json, Bytes> args = nlohmann::json::object()) {
    return invoke(std::move(name), std::move(args)).body;
  }

  // Declared first and so destroyed last, after the runtime and the app that may use paths inside
  // it.
  TestFolder data_;
  Dirs dirs_;
  TestAppHandle app_;
  std::shared_ptr<PendingOpen> pending_ = std::make_shared<PendingOpen>();
  core::Runtime runtime_{2, 2};
};

TEST_F(ImportCommandsTest, ReadingAPathAnswersTheDocumentOrTheRefusal) {
  const Reply markdown =
      invoke("import_read", nlohmann::json{{"path", (kFixtures / "Roman.md").string()}});
  EXPECT_EQ(markdown.kind, Reply::Kind::Json);
  EXPECT_EQ(markdown.body, R"({"format":"markdown","name":"Roman","text":"# Un\n\nÉté.\n"})");

  // A docx is answered as its parts by their names in the package, where Markdown is answered as
  // one text.
  const auto docx = nlohmann::json::parse(
      answer("import_read", nlohmann::json{{"path", (kFixtures / "novel.docx").string()}}));
  EXPECT_EQ(docx.at("format"), "docx");
  EXPECT_TRUE(docx.at("parts").contains("word/document.xml"));
  EXPECT_FALSE(docx.contains("text"));

  const Reply encrypted =
      invoke("import_read", nlohmann::json{{"path", (kFixtures / "encrypted.odt").string()}});
  // A refusal is a failure whose body is a short code and whose error_kind tells it from other
  // failures.
  EXPECT_EQ(encrypted.kind, Reply::Kind::Failure);
  EXPECT_EQ(encrypted.body, "import:encrypted");
  EXPECT_EQ(encrypted.error_kind, "import");
  EXPECT_EQ(answer("import_read", nlohmann::json{{"path", (data_ / "missing.docx").string()}}),
            "disk: No such file or directory");
}

TEST_F(ImportCommandsTest, TheBytesBodyIsANameThenTheFile) {
  // The body is a 4-byte length, the name, then the file's bytes up to the end. With length 10 and
  // only "abcdef" after it, the name would run past the body. "C:\a\Roman.md" is 13 bytes; the
  // folders and the extension are dropped, which leaves "Roman", and the extension chooses the
  // format.
  const struct {
    const char* what;
    std::variant<nlohmann::json, Bytes> body;
    std::string answer;
  } cases[] = {
      {"JSON arguments", nlohmann::json{{"name", "a.txt"}}, "bad request: expected raw bytes"},
      {"3 bytes", bytes_of("abc"), "bad request: message too short"},
      {"a name length past the body", bytes_of(u32(10) + "abcdef"),
       "bad request: name longer than the message"},
      {"a name that is not UTF-8", bytes_of(u32(2) + "\xff\xfe" + "text"),
       "bad request: the name is not UTF-8"},
      {"an empty name", bytes_of(u32(0) + "plain\r\ntext"),
       R"({"format":"text","name":"","text":"plain\ntext"})"},
      {"a Markdown name", bytes_of(u32(13) + "C:\\a\\Roman.md" + "# A"),
       R"({"format":"markdown","name":"Roman","text":"# A"})"},
      {"a refused file", bytes_of(u32(5) + "a.pdf" + "%PDF-1.7"), "import:pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer("import_read_bytes", c.body), c.answer) << c.what;
}

TEST_F(ImportCommandsTest, TheLaunchManuscriptsAreTakenOnceInTheirOrder) {
  // The byte E9 alone is valid in a Linux path but not in UTF-8, which JSON needs. It is answered
  // as U+FFFD, the bytes EF BF BD, and the relative path stays relative.
  pending_->documents = {"/w/first.docx", "relative/second.md", "/w/caf\xe9.txt"};
  pending_->books = {"/w/book.tansel"};
  EXPECT_EQ(answer("import_take_opened"), R"(["/w/first.docx","relative/second.md","/w/caf)"
                                          "\xEF\xBF\xBD"
                                          R"(.txt"])");
  // The first call emptied the list, so a page that asks again does not import the same files
  // twice.
  EXPECT_EQ(answer("import_take_opened"), "[]");
  // The books are the library's to take.
  EXPECT_EQ(pending_->books.size(), 1u);
}

TEST_F(ImportCommandsTest, PendingImportsRoundTripThroughTheirFolder) {
  EXPECT_EQ(answer("import_pending_list"), "[]");
  // The keys are deliberately unsorted: the list answers them in ascending order, while a load
  // must give back the saved bytes unchanged.
  const std::string meta = R"({"title":"Roman","id":"p-1","progress":{"z":1,"a":2}})";
  // The snapshot is built with an explicit length, because its first byte is NUL and would end a
  // plain literal.
  const Bytes saved = bytes_of(u32(meta.size()) + meta + u32(2) + "[]" + std::string("\0\x01", 2));
  EXPECT_EQ(answer("import_pending_save", saved), "null");
  EXPECT_TRUE(fs::exists(dirs_.pending_imports / "p-1.pending"));
  EXPECT_EQ(answer("import_pending_list"),
            R"([{"id":"p-1","progress":{"a":2,"z":1},"title":"Roman"}])");

  const Reply loaded = invoke("import_pending_load", nlohmann::json{{"id", "p-1"}});
  EXPECT_EQ(loaded.kind, Reply::Kind::Raw);
  EXPECT_EQ(bytes_of(loaded.body), saved);
  EXPECT_EQ(answer("import_pending_save", nlohmann::json::object()),
            "bad request: expected raw bytes");
  EXPECT_EQ(answer("import_pending_load", nlohmann::json{{"id", "p 2"}}),
            "bad request: invalid id p 2");

  EXPECT_EQ(answer("import_pending_drop", nlohmann::json{{"id", "p-1"}}), "null");
  // Dropping an id that is already gone succeeds as well, so a repeated drop does no harm. Loading
  // it is a refusal.
  EXPECT_EQ(answer("import_pending_drop", nlohmann::json{{"id", "p-1"}}), "null");
  EXPECT_EQ(answer("import_pending_load", nlohmann::json{{"id", "p-1"}}),
            "bad request: no pending import p-1");
  EXPECT_EQ(answer("import_pending_list"), "[]");
}

}  // namespace
}  // namespace tansel::app
