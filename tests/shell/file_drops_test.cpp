#include "shell/file_drops.h"

#include <gtest/gtest.h>

namespace tansel::shell {
namespace {

TEST(FileDrops, TakesTheLocalFilesOfADropsUriList) {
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

}  // namespace
}  // namespace tansel::shell
