// The packer that turns the front end's build folder into the embedded asset table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "shell/asset_table.h"

namespace tansel::shell {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged, blanks and line ends included. A file that cannot be opened reads as
// an empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the content is written out and closed when the function returns,
// before the packer runs.
void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class PackAssets : public ::testing::Test {
 protected:
  // The test's name keeps the tests apart. The same seed gives the same folder again, so leftovers
  // of an interrupted run are removed first. Neither dist_ nor out_ is created here: write() makes
  // the first, and the packer has to make the second.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("pack-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    dist_ = root_ / "dist";
    out_ = root_ / "out";
  }
  void TearDown() override { fs::remove_all(root_); }

  void pack() {
    // The quotes keep a temporary path with blanks together as one argument.
    const std::string command =
        std::string(TANSEL_PACK_ASSETS) + " '" + dist_.string() + "' '" + out_.string() + "'";
    // A failed ASSERT leaves just this function; the calling test goes on and is still reported as
    // failed.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Key, raw size and blob of each entry, in table order.
  struct Entry {
    std::string key;
    std::size_t raw_size;
    fs::path blob;
  };
  // Reads the generated sources as text, since they are not part of this program. The two files
  // are joined by position: the first .incbin line belongs to the first row of the index, and so
  // on.
  std::vector<Entry> entries() {
    std::vector<Entry> found;
    const std::string index = read(out_ / "asset_index.cpp");
    // Matches rows such as {"/index.html", tansel_asset_3, 40u, 57u} and captures the path and the
    // last number, the raw size. The delimiter "re" is needed because the pattern itself contains
    // a parenthesis followed by a quote, which would end a plain raw string.
    const std::regex row(R"re(\{"([^"]*)", tansel_asset_\d+, \d+u, (\d+)u\})re");
    for (auto it = std::sregex_iterator(index.begin(), index.end(), row);
         it != std::sregex_iterator(); ++it) {
      found.push_back({(*it)[1], std::stoul((*it)[2]), {}});
    }
    const std::string assembly = read(out_ / "assets.S");
    const std::regex incbin(R"re(\.incbin "([^"]*)")re");
    // The bound on `i` keeps surplus .incbin lines from writing past the rows found.
    std::size_t i = 0;
    for (auto it = std::sregex_iterator(assembly.begin(), assembly.end(), incbin);
         it != std::sregex_iterator() && i < found.size(); ++it) {
      found[i++].blob = (*it)[1].str();
    }
    return found;
  }

  fs::path root_, dist_, out_;
};

TEST_F(PackAssets, EmbedsEveryFileCompressedUnderItsSitePath) {
  std::string binary(70000, '\0');
  // 31 is odd, so the 256 byte values all occur before the pattern repeats.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 31 % 256);
  write(dist_ / "index.html", "<!doctype html><script src=\"./assets/index.js\"></script>");
  write(dist_ / "assets" / "index.js", "console.log('hi')");
  write(dist_ / "assets" / "engine_bg.wasm", binary);
  // An empty file must still get a row with raw size 0 and a stream that unpacks to nothing.
  write(dist_ / "assets" / "fonts" / "empty.woff2", "");
  pack();

  const auto found = entries();
  ASSERT_EQ(found.size(), 4u);
  // Sorted by path, not in the order written above, so the table's order does not hang on how the
  // folder is listed.
  const std::vector<std::string> keys = {"/assets/engine_bg.wasm", "/assets/fonts/empty.woff2",
                                         "/assets/index.js", "/index.html"};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].key, keys[i]);
    // The leading slash is cut off because appending an absolute path with / would replace dist_
    // instead of extending it.
    const std::string original = read(dist_ / found[i].key.substr(1));
    EXPECT_EQ(found[i].raw_size, original.size());
    const std::string blob = read(found[i].blob);
    auto unpacked = decompress({reinterpret_cast<const unsigned char*>(blob.data()), blob.size()},
                               found[i].raw_size);
    ASSERT_TRUE(unpacked.has_value()) << found[i].key;
    EXPECT_EQ(*unpacked, original) << found[i].key;
  }
}

TEST_F(PackAssets, RewritesItsOutputsOnlyWhenAFileChanged) {
  write(dist_ / "index.html", "one");
  pack();
  const auto first_time = fs::last_write_time(out_ / "assets.S");
  const std::string first = read(out_ / "assets.S");

  // Set back by an hour so that a rewrite is visible even where file times are coarse. The time is
  // read back afterwards because the file system may round it.
  fs::last_write_time(out_ / "assets.S", first_time - std::chrono::hours(1));
  const auto backdated = fs::last_write_time(out_ / "assets.S");
  pack();
  EXPECT_EQ(fs::last_write_time(out_ / "assets.S"), backdated)
      << "unchanged input, untouched output";

  // "two" is as long as "one", so the packer has to notice the content and not the size. An
  // .incbin line merely names a blob, so the text around it must differ for the change to show in
  // assets.S.
  write(dist_ / "index.html", "two");
  pack();
  EXPECT_NE(read(out_ / "assets.S"), first) << "changed bytes must change the assembled text";
}

}  // namespace
}  // namespace tansel::shell
