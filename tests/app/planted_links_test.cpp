// Every writer of the back end with a link planted at its target, leading to a file of the
// writer's outside the data folder: the file it names is never written. Only a book that the
// library lists through a link the writer made follows it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/dirs.h"
#include "core/test_folder.h"
#include "identity/record.h"
#include "import/pending.h"
#include "journal/journal_file.h"
#include "library/backups.h"
#include "library/book_files.h"
#include "library/book_operations.h"
#include "library/library_index.h"
#include "trash/operations.h"
#include "trash/records.h"

namespace tansel::app {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;

constexpr const char* kBookId = "b0000000000000000000000000000001";
// A fixed time handed to the writers, which makes the backup's name known beforehand:
// 1750000000.tansel.
constexpr std::uint64_t kNow = 1'750'000'000;

// What a writer works on. A row's target only reads it, while its write may change the library, as
// trashing a book does.
struct Places {
  Dirs dirs;
  library::Library library;
};

// Builds a pending import: two parts, each with its length in front, then a last byte without one.
// The part "{}" becomes 02 00 00 00 7b 7d, least significant byte first.
Bytes pending_body() {
  // The id has to be the one in the row's target, since the file is named after it.
  const std::string meta = std::string("{\"id\":\"") + kBookId + "\"}";
  Bytes body;
  const auto put_part = [&body](const std::string& part) {
    const auto length = static_cast<std::uint32_t>(part.size());
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    body.insert(body.end(), part.begin(), part.end());
  };
  put_part(meta);
  put_part("{}");
  body.push_back('s');
  return body;
}

// One row of the table. The target must be the very path that write uses: otherwise the link lies
// where nothing is written and the test passes without testing anything.
struct Writer {
  const char* name;
  // Where the link is planted.
  std::function<fs::path(const Places&)> target;
  std::function<Result<void>(Places&)> write;
};

const Writer kWriters[] = {
    {"LibraryIndex", [](const Places& at) { return at.library.index_path; },
     [](Places& at) { return library::write_library_index(at.library); }},
    {"Identity", [](const Places& at) { return at.dirs.identity_json; },
     [](Places& at) {
       return identity::save_identity(at.dirs.identity_json, identity::Identity{"a1", {}, {}, {}});
     }},
    {"TrashRecord", [](const Places& at) { return trash::record_file_in(at.dirs.trash, kBookId); },
     [](Places& at) { return trash::trash_book(at.library, at.dirs.trash, kBookId, kNow); }},
    {"PendingImport",
     [](const Places& at) { return at.dirs.pending_imports / (std::string(kBookId) + ".pending"); },
     [](Places& at) {
       return imports::save_pending_import(at.dirs.pending_imports, pending_body(),
                                           imports::kPendingLimits);
     }},
    {"CrashJournalAppend",
     [](const Places& at) { return journal::journal_path(at.dirs.journal, kBookId); },
     [](Places& at) {
       const std::uint8_t update[] = {1, 2, 3};
       return journal::journal_append_entry(at.dirs.journal, kBookId, update);
     }},
    {"CrashJournalTrim",
     [](const Places& at) { return journal::journal_path(at.dirs.journal, kBookId); },
     [](Places& at) { return journal::journal_trim_entries(at.dirs.journal, kBookId, 0); }},
    {"Backup",
     [](const Places& at) {
       return at.dirs.backups / kBookId / (std::to_string(kNow) + ".tansel");
     },
     [](Places& at) {
       // The path of the new copy is dropped so that the result fits Result<void>; an error is
       // passed on as it is.
       return library::scan_backups_at(at.dirs.backups, kBookId, at.library.books[0].path, kNow)
           .map([](const fs::path&) {});
     }},
    {"ExportPackage", [](const Places& at) { return at.library.root / "Exports" / "Night.epub"; },
     [](Places& at) {
       const std::string data = "application/epub+zip";
       const library::ArchiveEntry entries[] = {{"mimetype", testing::bytes_of(data), true}};
       return library::write_archive_atomic(at.library.root / "Exports" / "Night.epub", entries,
                                            std::nullopt);
     }},
};

// Runs once for each row, with the data, the library and the victim in three separate folders, so
// a change in the third can only have come through the link.
class PlantedLink : public ::testing::TestWithParam<Writer> {
 protected:
  TestFolder data;
  TestFolder library_folder;
  TestFolder outside;
  // Made from outside, as the next member is from data. Members are initialised in the order of
  // declaration, so both must stay below the folders they use.
  fs::path victim = outside / "victim.txt";
  Places at{dirs_new(data.path()), {}};

  void SetUp() override {
    // Creating a link does not create its parent folders, so those of the targets are made
    // beforehand.
    for (const fs::path& folder : {at.dirs.trash, at.dirs.journal, at.dirs.pending_imports,
                                   at.dirs.backups / kBookId, library_folder / "Exports"}) {
      fs::create_directories(folder);
    }
    // Written before the library is loaded, so that the load lists it; the backup row takes
    // books[0] and the trash row looks for its id.
    testing::write_book(library_folder / "Night.tansel", testing::book_manifest(kBookId, "Night"));
    auto library = library::load_library(library_folder.path(), data / "library.json");
    ASSERT_TRUE(library);
    at.library = std::move(*library);
    testing::write_file(victim, "the writer's other file");
  }
};

TEST_P(PlantedLink, TheFileItNamesIsNeverWritten) {
  const fs::path target = GetParam().target(at);
  // A target may already be there, such as an index file, and a link cannot be created over an
  // existing name. Removing a path that does not exist is no error.
  fs::remove(target);
  fs::create_symlink(victim, target);
  // Whatever the writer answers (a plain file in the link's place, another name, a refusal),
  // the file the link names stays as it was.
  static_cast<void>(GetParam().write(at));
  EXPECT_EQ(read_file(victim), "the writer's other file");
  // Nor may a writer leave another file, such as a temporary one, beside the victim.
  EXPECT_EQ(outside.names(), std::set<std::string>{"victim.txt"});
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(EveryWriter, PlantedLink, ::testing::ValuesIn(kWriters),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A book kept elsewhere and linked into the library keeps receiving the writing.
TEST(BookListedThroughALink, IsSavedWhereTheLinkLeads) {
  TestFolder data;
  TestFolder library_folder;
  TestFolder outside;
  const fs::path real = outside / "Night.tansel";
  testing::write_book(real, testing::book_manifest(kBookId, "Night"));
  // The link is in place before the load, which must list the book behind it like one of the
  // folder's own.
  fs::create_symlink(real, library_folder / "Night.tansel");
  auto library = library::load_library(library_folder.path(), data / "library.json");
  ASSERT_TRUE(library);
  ASSERT_EQ(library->books.size(), 1u);
  const std::string snapshot = "new snapshot";
  auto saved = library::save_book(*library, testing::book_manifest(kBookId, "Night"),
                                  testing::bytes_of(snapshot), {});
  ASSERT_TRUE(saved) << saved.error().display();
  // symlink_status looks at the link itself and does not follow it. A link still there shows that
  // the save did not put a plain file in its place.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(library_folder / "Night.tansel")));
  // Read by the real path, so the new snapshot must have reached the file outside.
  const auto stored = library::read_book_snapshot(real);
  ASSERT_TRUE(stored);
  EXPECT_EQ(testing::text_of(stored->snapshot), snapshot);
}

}  // namespace
}  // namespace tansel::app
