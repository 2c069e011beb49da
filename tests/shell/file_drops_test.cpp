/*
 * Checks the two halves of a file drop: turning the dropped URI list into local paths, and later
 * reading one of those files on request. The paths from the drop serve as the list of what may be
 * read. A read request names its file by URI and must match that list, be a regular file and stay
 * within a size limit. Real files in a temporary folder are used for the second half.
 */
#include "shell/file_drops.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/test_folder.h"

namespace tansel::shell {
namespace {

TEST(FileDrops, TakesTheLocalFilesOfADropsUriList) {
  // The list ends with a null pointer, as GLib string arrays do. Entries that are not local files
  // are skipped without failing the rest, and percent escapes are decoded; the host "localhost"
  // counts as this computer.
  const char* uris[] = {"file:///home/writer/Roman.md",
                        "file:///tmp/Mon%20roman%20%C3%A9t%C3%A9.docx",
                        "file://localhost/srv/notes.txt",
                        "https://example.com/novel.md",
                        "file://elsewhere.example/home/writer/Roman.md",
                        "not a uri",
                        nullptr};
  EXPECT_EQ(dropped_paths(uris),
            (std::vector<std::string>{"/home/writer/Roman.md", "/tmp/Mon roman été.docx",
                                      "/srv/notes.txt"}));
}

TEST(FileDrops, GivesNothingForAnEmptyOrMissingList) {
  const char* none[] = {nullptr};
  EXPECT_TRUE(dropped_paths(none).empty());
  EXPECT_TRUE(dropped_paths(nullptr).empty());
}

// Needs an absolute path, since g_filename_to_uri returns null for a relative one.
std::string uri_of(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text(uri);
  g_free(uri);
  return text;
}

TEST(FileDrops, ReadsOnlyARegularFileOfTheLastDropWithinTheLimit) {
  testing::TestFolder folder;
  const auto picture = folder / "boat one.png";
  const auto other = folder / "secret.txt";
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before it is read.
  std::ofstream(picture, std::ios::binary) << "\x89PNG-bytes";
  std::ofstream(other) << "not dropped";
  std::filesystem::create_directory(folder / "album");
  std::filesystem::create_symlink(other, folder / "link.txt");
  // The folder, the link and the missing file are listed as dropped, so their refusal below comes
  // from what they are and not from being absent here. secret.txt is left out, although the link
  // points to it.
  const std::vector<std::string> dropped{picture.string(), (folder / "album").string(),
                                         (folder / "link.txt").string(),
                                         (folder / "gone.png").string()};

  // The content is exactly 10 bytes long, so the limit itself is still allowed; the same file with
  // a limit of 9 is refused below.
  const auto read = read_dropped_file(uri_of(picture), dropped, 10);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(std::string(read->begin(), read->end()), "\x89PNG-bytes");

  struct Refused {
    std::string uri;
    std::uint64_t most;
    const char* why;
  };
  // The row with another computer's name uses the path of the dropped picture, so the host alone
  // must lead to the refusal.
  for (const auto& [uri, most, why] : std::vector<Refused>{
           {uri_of(other), 1000, "a file that was not dropped"},
           {uri_of(folder / "album"), 1000, "a folder"},
           {uri_of(folder / "link.txt"), 1000, "a link"},
           {uri_of(folder / "gone.png"), 1000, "a file gone since the drop"},
           {uri_of(picture), 9, "a file over the limit"},
           {"https://example.com/boat%20one.png", 1000, "another scheme"},
           {"file://elsewhere.example" + picture.string(), 1000, "another computer's file"},
           {"", 1000, "no address"},
       }) {
    EXPECT_FALSE(read_dropped_file(uri, dropped, most)) << why;
  }
}

}  // namespace
}  // namespace tansel::shell
