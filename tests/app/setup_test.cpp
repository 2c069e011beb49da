/*
 * Checks which folders the app chooses and what its setup step leaves behind. The first two tests
 * work out paths for made-up folders. The last one builds a home folder under the temp folder,
 * points HOME and the XDG variables at it and runs setup_app with launch arguments; the handle's
 * state registry then shows what was registered, and the disk shows what was created.
 */
#include "app/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "app/dirs.h"
#include "app/states.h"
#include "library/library_index.h"
#include "test_app_handle.h"

namespace tansel::app {
namespace {

namespace fs = std::filesystem;
using P = std::optional<fs::path>;

TEST(FindPlaces, LibraryInDocumentsElseInTheProfileAndDataUnderTheIdentifier) {
  auto both = find_places(P("/home/w/Docs"), P("/home/w"), P("/home/w/.local/share"));
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->library_root, "/home/w/Docs/Tansel");
  EXPECT_EQ(both->data_folder, "/home/w/.local/share/com.tansel.desktop");
  EXPECT_EQ(both->index_path, "/home/w/.local/share/com.tansel.desktop/library.json");

  // Without a documents folder the library falls back to Documents/Tansel under the second
  // argument, the home folder.
  auto profile_only = find_places(std::nullopt, P("/home/w"), P("/data"));
  ASSERT_TRUE(profile_only.has_value());
  EXPECT_EQ(profile_only->library_root, "/home/w/Documents/Tansel");

  // The library needs a documents folder or a home folder, and the data folder has no fallback; if
  // either need is unmet there are no places at all, not a partial answer.
  EXPECT_FALSE(find_places(std::nullopt, std::nullopt, P("/data")).has_value());
  EXPECT_FALSE(find_places(P("/home/w/Docs"), P("/home/w"), std::nullopt).has_value());
}

TEST(Dirs, SevenPathsBelowTheDataFolderAndNothingCreated) {
  const fs::path data = fs::temp_directory_path() / ("dirs-" + std::to_string(::getpid()));
  const Dirs dirs = dirs_new(data);
  EXPECT_EQ(dirs.journal, data / "journal");
  EXPECT_EQ(dirs.backups, data / "backups");
  EXPECT_EQ(dirs.trash, data / "trash");
  EXPECT_EQ(dirs.pending_imports, data / "pending-imports");
  EXPECT_EQ(dirs.mcp_json, data / "mcp.json");
  EXPECT_EQ(dirs.mcp_token, data / "mcp-token");
  EXPECT_EQ(dirs.identity_json, data / "identity.json");
  EXPECT_FALSE(fs::exists(data));
}

// The whole setup step against a fresh home folder, with the system's own folder lookups.
TEST(SetupApp, RegistersTheStatesWithTheLaunchFilesSorted) {
  const fs::path root = fs::temp_directory_path() / ("setup-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path home = root / "home";
  const fs::path docs = home / "Writing";
  fs::create_directories(root / "config");
  fs::create_directories(docs);
  // The folder is called Writing so that the Documents fallback cannot pass by chance. The
  // temporary stream closes at the end of the statement, so the text is on disk before setup reads
  // it.
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Writing\"\n";
  std::ofstream(docs / "Novel.tansel") << "x";
  std::ofstream(docs / "draft.md") << "x";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);

  TestAppHandle app;
  // The first entry is the program's name. Of the rest, the book and the document go to separate
  // lists, and missing.txt, which was not created, appears in neither.
  const std::vector<std::string> arguments = {"tansel", (docs / "draft.md").string(),
                                              (docs / "Novel.tansel").string(),
                                              (docs / "missing.txt").string()};
  ASSERT_TRUE(setup_app(app, arguments).has_value());

  auto dirs = app.states().get<Dirs>();
  ASSERT_NE(dirs, nullptr);
  EXPECT_EQ(*dirs, dirs_new(root / "data" / "com.tansel.desktop"));
  EXPECT_NE(app.states().get<IdentityState>(), nullptr);
  auto pending = app.states().get<PendingOpen>();
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->books, std::vector<fs::path>{docs / "Novel.tansel"});
  EXPECT_EQ(pending->documents, std::vector<fs::path>{docs / "draft.md"});
  // The library is loaded and its index written; the folders of Dirs wait for their first write.
  auto library = app.states().get<library::LibraryState>();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->library.backups_folder, dirs->backups);
  EXPECT_TRUE(fs::exists(dirs->journal.parent_path() / "library.json"));
  EXPECT_FALSE(fs::exists(dirs->journal));
  EXPECT_FALSE(fs::exists(dirs->backups));

  // This lookup depends on the planted user-dirs.dirs, so it has to come before the cleanup.
  EXPECT_EQ(system_places()->library_root, docs / "Tansel");
  fs::remove_all(root);
}

}  // namespace
}  // namespace tansel::app
