// A data folder with identity.json in it, and the facts the tests read about the file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/test_folder.h"
#include "identity/record.h"

namespace tansel::identity::testing {

class IdentityFiles : public ::testing::Test {
 protected:
  std::filesystem::path path() const { return folder_ / "identity.json"; }
  std::filesystem::path damaged() const { return folder_ / "identity.json.damaged"; }
  bool exists() const { return std::filesystem::exists(path()); }
  std::string text() const { return tansel::testing::read_file(path()); }
  void write(const std::string& text) const { tansel::testing::write_file(path(), text); }
  std::filesystem::file_time_type stamp() const { return std::filesystem::last_write_time(path()); }
  // A folder with something in it where the atomic write puts its sibling makes every save of
  // the record fail.
  void block_saves() const {
    std::filesystem::create_directories(folder_ / ".identity.json.writing" / "blocker");
  }

  Identity loaded() const {
    auto record = load_identity(path());
    EXPECT_TRUE(record.has_value()) << record.error().display();
    return record.value_or(Identity{});
  }

  tansel::testing::TestFolder folder_;
};

}  // namespace tansel::identity::testing
