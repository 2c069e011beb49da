/*
 * Checks how embedded files are typed, unpacked and looked up. The inputs are compressed with
 * Brotli while the tests run, so the expected bytes and sizes are known exactly. An asset carries
 * its compressed bytes together with its raw size, and decompress treats that size as a claim to
 * be met exactly. AssetTable::build takes a list of such assets, and find then matches their paths
 * literally.
 */
#include "shell/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tansel::shell {
namespace {

// `size` goes in as the room available and comes back as the bytes written, so the buffer is
// trimmed to it afterwards. Empty input also yields a stream, which the decompression test relies
// on.
std::vector<unsigned char> brotli(const std::string& raw) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

TEST(ContentType, FollowsTheExtensionWithoutRegardToCase) {
  // The last rows fix what counts as an extension: the part after the last dot of the final path
  // component, so "tar.gz" is judged by "gz". A name that merely starts with a dot has none, and a
  // dot in a folder name does not count.
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-1a2b3c4d.js", "text/javascript; charset=utf-8"},
      {"/assets/index-1a2b3c4d.css", "text/css; charset=utf-8"},
      {"/assets/loro_wasm_bg-1a2b3c4d.wasm", "application/wasm"},
      {"/assets/LITERATA.WOFF2", "font/woff2"},
      {"/assets/inter.woff", "font/woff"},
      {"/assets/icon.png", "image/png"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/archive.tar.gz", "application/octet-stream"},
      {"/assets/no-extension", "application/octet-stream"},
      {"/assets/.wasm", "application/octet-stream"},
      {"/assets.css/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(Decompress, GivesBackTheFileAndRefusesDamagedStreams) {
  std::string raw(100000, '\0');
  // Runs through the values 0 to 250 in a scattered order (0, 138, 25, ...), so zero bytes and
  // bytes above 127 are covered too.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>((i * 7919) % 251);
  const auto packed = brotli(raw);
  EXPECT_EQ(decompress(packed, raw.size()).value(), raw);
  EXPECT_EQ(decompress(brotli(""), 0).value(), "");

  // One byte off in either direction is refused, not cut or padded.
  EXPECT_FALSE(decompress(packed, raw.size() - 1).has_value()) << "a stream longer than recorded";
  EXPECT_FALSE(decompress(packed, raw.size() + 1).has_value()) << "a stream shorter than recorded";
  auto truncated = packed;
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(decompress(truncated, raw.size()).has_value());
}

TEST(AssetTable, FindsFilesByExactPathAndNeedsThePage) {
  const auto page = brotli("<!doctype html>");
  const auto script = brotli("export {}");
  // The entries point into `page` and `script`, so both vectors must stay alive and unchanged
  // while the entries are used. The last number is the raw size: "<!doctype html>" has 15
  // characters.
  const EmbeddedAsset files[] = {{"/index.html", page.data(), page.size(), 15},
                                 {"/assets/a.js", script.data(), script.size(), 9}};
  auto table = AssetTable::build(files);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->size(), 2u);
  ASSERT_NE(table->find("/assets/a.js"), nullptr);
  EXPECT_EQ(table->find("/assets/a.js")->raw_size, 9u);
  // No path is normalized: case, a missing first slash and an extra last slash all count, and "/"
  // does not stand for the page.
  for (const char* missing : {"/assets/A.js", "assets/a.js", "/assets/a.js/", "/", ""}) {
    EXPECT_EQ(table->find(missing), nullptr) << missing;
  }

  const EmbeddedAsset without_page[] = {{"/assets/a.js", script.data(), script.size(), 9}};
  EXPECT_FALSE(AssetTable::build(without_page).has_value());
}

}  // namespace
}  // namespace tansel::shell
