// Every reader of the data folder against what can take a data file's place: a named pipe, a
// folder, a link to /dev/zero, a 300 MB file and a link to a readable file elsewhere. Each
// answers at once, reads no more than its kind's cap, never writes through a link, and
// answers as it does for a file it cannot read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/dirs.h"
#include "core/hostile_files.h"
#include "core/test_folder.h"
#include "identity/record.h"
#include "import/pending.h"
#include "journal/journal_file.h"
#include "library/book_files.h"
#include "library/library_index.h"
#include "mcp/files.h"
#include "trash/records.h"

namespace tansel::app {
namespace {

namespace fs = std::filesystem;
using testing::Hostile;
using testing::read_file;
using testing::TestFolder;

// The book whose data file is replaced; kOtherId is the intact neighbour that must still be found.
constexpr const char* kBookId = "b0000000000000000000000000000001";
constexpr const char* kOtherId = "b0000000000000000000000000000002";
// Read back after the test: a write through the link would change it.
constexpr const char* kOutsideContent = "the writer's other file";

// The paths a reader needs, handed over as a parameter because the table of readers is static
// while the folders are new for each test. The fixture fills it by position, so the order of the
// fields matters.
struct Places {
  Dirs dirs;
  fs::path index_path;
  fs::path library;
};

// One row of the table. The test asks for the file first, plants the hostile entry there and then
// calls read, so file must not depend on anything read sets up.
struct Reader {
  const char* name;
  // The data file replaced by the hostile entry.
  std::function<fs::path(const Places&)> file;
  // Reads it; the expectations are the reader's own.
  std::function<void(const Places&, Hostile)> read;
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The crash journal has two rows because reading and appending treat the same
// hostile file differently.
const Reader kReaders[] = {
    {"LibraryIndex", [](const Places& at) { return at.index_path; },
     [](const Places& at, Hostile) {
       // An index that cannot be read is rebuilt from the folder.
       auto library = library::load_library(at.library, at.index_path);
       // A failed ASSERT leaves this lambda alone; the test body still goes on to its own checks.
       ASSERT_TRUE(library) << library.error().display();
       ASSERT_EQ(library->books.size(), 1u);
       // This is the book SetUp wrote as Night.tansel, so it can only have come from the folder.
       EXPECT_EQ(library->books[0].id, kBookId);
     }},
    {"Identity", [](const Places& at) { return at.dirs.identity_json; },
     [](const Places& at, Hostile kind) {
       const auto identity = identity::load_identity(at.dirs.identity_json);
       ASSERT_FALSE(identity);
       EXPECT_EQ(identity.error().kind(), AppError::Kind::Io);
       // The reason must fit the entry: size for the huge file, type for a pipe or folder, and
       // otherwise the link itself. A link to a readable file thus fails as "is a link", although
       // its target could be read.
       const std::string reason = kind == Hostile::Huge ? "larger than"
                                  : kind == Hostile::NamedPipe || kind == Hostile::Folder
                                      ? "is not a regular file"
                                      : "is a link";
       EXPECT_NE(identity.error().display().find(reason), std::string::npos)
           << identity.error().display();
     }},
    {"TrashRecord", [](const Places& at) { return trash::record_file_in(at.dirs.trash, kBookId); },
     [](const Places& at, Hostile) {
       // The hostile record needs its book file beside it; otherwise the scan would pass over it
       // for the missing book and the test would prove nothing about the record.
       testing::write_book(trash::book_file_in(at.dirs.trash, kBookId),
                           testing::book_manifest(kBookId, "Trashed"));
       // Passed over, and the scan goes on to the readable record beside it.
       testing::write_book(trash::book_file_in(at.dirs.trash, kOtherId),
                           testing::book_manifest(kOtherId, "Other"));
       const trash::Record other{kOtherId, "Other", at.library / "Other.tansel",
                                 "2025-01-01T00:00:00.000Z",
                                 testing::book_manifest(kOtherId, "Other")};
       testing::write_file(trash::record_file_in(at.dirs.trash, kOtherId),
                           *trash::write_record(other));
       const auto listed = trash::scan_trash(at.dirs.trash);
       // Exactly one record shows both halves: the hostile one is left out and the readable one is
       // not lost with it.
       ASSERT_EQ(listed.size(), 1u);
       EXPECT_EQ(listed[0].id, kOtherId);
     }},
    {"PendingImport",
     [](const Places& at) { return at.dirs.pending_imports / (std::string(kBookId) + ".pending"); },
     [](const Places& at, Hostile) {
       // The same file is reached in two ways: the listing leaves it out, while loading it by id
       // fails.
       EXPECT_TRUE(imports::list_pending_imports(at.dirs.pending_imports, 1 << 20).empty());
       EXPECT_FALSE(imports::load_pending_import(at.dirs.pending_imports, kBookId));
     }},
    {"CrashJournalRead",
     [](const Places& at) { return journal::journal_path(at.dirs.journal, kBookId); },
     [](const Places& at, Hostile) {
       // An unreadable journal is a failure, not an empty list of entries.
       EXPECT_FALSE(journal::journal_read_entries(at.dirs.journal, kBookId));
     }},
    {"CrashJournalAppend",
     [](const Places& at) { return journal::journal_path(at.dirs.journal, kBookId); },
     [](const Places& at, Hostile kind) {
       const std::uint8_t update[] = {1, 2, 3};
       const auto appended = journal::journal_append_entry(at.dirs.journal, kBookId, update);
       // For these two the append itself must fail, so there is nothing to read back.
       if (kind == Hostile::Folder || kind == Hostile::Huge) {
         EXPECT_FALSE(appended);
         return;
       }
       // A pipe or a link is no journal: a fresh one takes its name.
       ASSERT_TRUE(appended) << appended.error().display();
       const auto entries = journal::journal_read_entries(at.dirs.journal, kBookId);
       ASSERT_TRUE(entries);
       // The whole list is compared: the new entry must be the only one, with nothing taken over
       // from what stood there before.
       EXPECT_EQ(*entries, std::vector<Bytes>{Bytes(update, update + 3)});
     }},
    {"ConnectionFile", [](const Places& at) { return at.dirs.mcp_json; },
     [](const Places& at, Hostile) { EXPECT_FALSE(mcp::read_mcp_file(at.dirs.mcp_json)); }},
};

struct Case {
  Reader reader;
  testing::HostileCase hostile;
};

// Pairs each reader with each hostile kind, so a new row in either table is covered without a
// further test.
std::vector<Case> every_case() {
  std::vector<Case> cases;
  for (const Reader& reader : kReaders) {
    for (const auto& hostile : testing::kHostileCases) cases.push_back({reader, hostile});
  }
  return cases;
}

// Each test gets fresh folders. The link targets lie in a folder apart from the data and the
// library, so a write through a link shows up there.
class HostileDataFolderFile : public ::testing::TestWithParam<Case> {
 protected:
  TestFolder data;
  TestFolder library_folder;
  TestFolder outside;
  // Built from data and library_folder, so it must be declared after them: members are initialised
  // in order of declaration.
  Places at{dirs_new(data.path()), data / "library.json", library_folder.path()};

  void SetUp() override {
    // The hostile entry is planted before any reader runs, so the folders that are to hold it must
    // exist by then.
    for (const fs::path& folder : {at.dirs.trash, at.dirs.journal, at.dirs.pending_imports}) {
      fs::create_directories(folder);
    }
    testing::write_book(library_folder / "Night.tansel", testing::book_manifest(kBookId, "Night"));
  }
};

TEST_P(HostileDataFolderFile, IsReadAsUnreadableAtOnceAndNothingIsWrittenThroughIt) {
  const Reader& reader = GetParam().reader;
  const fs::path file = reader.file(at);
  testing::plant(GetParam().hostile.kind, file, outside.path(), kOutsideContent);
  // Opening a named pipe for reading can block until a writer comes, and /dev/zero has no end. The
  // deadline turns such a hang into a failure; the lambda returns true merely so that an answer in
  // time has a value.
  const bool answered = testing::within_deadline(file, [&] {
                          reader.read(at, GetParam().hostile.kind);
                          return true;
                        }).has_value();
  EXPECT_TRUE(answered);
  // This kind has a target with known content to compare. It lies in the outside folder under the
  // same file name as the link.
  if (GetParam().hostile.kind == Hostile::LinkToFile) {
    EXPECT_EQ(read_file(outside / file.filename().string()), kOutsideContent);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, HostileDataFolderFile, ::testing::ValuesIn(every_case()),
                         [](const auto& param_info) {
                           // Gives names such as Identity_ followed by the hostile kind, so a
                           // failure shows at once which pair broke.
                           return std::string(param_info.param.reader.name) + "_" +
                                  param_info.param.hostile.name;
                         });

}  // namespace
}  // namespace tansel::app
