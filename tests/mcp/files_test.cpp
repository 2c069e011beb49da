/*
 * Checks how the token file and the connection file are read and written, each case in a fresh
 * temporary folder. The token tests show when a stored token is kept as it is and when a new one
 * takes its place. The connection file tests cover the exact bytes and mode on disk, a write that
 * fails, and a table of texts the reader accepts or turns down. Small helpers prepare and read the
 * files without the code under test, so a fault in the writer cannot hide one in the reader.
 */
#include "mcp/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/test_folder.h"

namespace tansel::mcp {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// 64 hexadecimal characters, the length and alphabet a stored token needs to be kept.
const std::string kToken(64, 'a');

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// The temporary stream is closed at the end of its statement, so the text is on file before the
// mode is set. The default of 0600 matters: a token file that others can read is replaced, which
// would upset the tests that expect it to be kept.
void write_text(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0600)) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Stricter than the rule for stored tokens: new ones are in lower case, while a stored one in
// upper case is also kept.
bool is_new_token(const std::string& token) {
  return std::regex_match(token, std::regex("[0-9a-f]{64}"));
}

TEST(McpTokenFile, KeepsAStoredTokenTrimmedAndAsWritten) {
  const std::string upper(64, 'F');
  const struct {
    std::string content;
    std::string token;
  } cases[] = {
      {kToken, kToken},
      {kToken + "\n", kToken},
      {kToken + "\r\n", kToken},
      {"  " + kToken + " ", kToken},
      {"\xE3\x80\x80" + kToken, kToken},  // an ideographic space is white space too
      {upper, upper},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    write_text(folder / "mcp-token", c.content);
    auto token = read_mcp_token(folder / "mcp-token");
    ASSERT_TRUE(token) << c.content;
    EXPECT_EQ(*token, c.token);
    // Trimming applies to the value handed back only; the white space stays on disk.
    EXPECT_EQ(read_text(folder / "mcp-token"), c.content) << "the file is not rewritten";
  }
}

TEST(McpTokenFile, ReplacesAnythingElseWithANewPrivateToken) {
  // Each row misses by one thing: a character too few or too many, a letter past f, white space in
  // the middle, a byte order mark, which is not trimmed, nothing at all, or bytes that are not
  // UTF-8. The rows with the inner space and the last one are 64 bytes long, so a check of the
  // length would not catch them.
  const std::string cases[] = {
      std::string(63, 'a'),
      std::string(65, 'a'),
      std::string(63, 'a') + "g",
      std::string(32, 'a') + " " + std::string(31, 'a'),
      "\xEF\xBB\xBF" + kToken,
      "",
      std::string(62, 'a') + "\xFF\xFE",
  };
  for (const auto& content : cases) {
    TestFolder folder;
    write_text(folder / "mcp-token", content);
    auto token = read_mcp_token(folder / "mcp-token");
    ASSERT_TRUE(token);
    EXPECT_TRUE(is_new_token(*token)) << *token;
    // The returned token and the stored one must agree, without even a line end added.
    EXPECT_EQ(read_text(folder / "mcp-token"), *token);
    EXPECT_EQ(mode_of(folder / "mcp-token"), 0600u);
  }
}

TEST(McpTokenFile, ATokenOthersCanReadIsNoSecretAndIsReplaced) {
  TestFolder folder;
  // The content is a valid token, so only the mode 0644 can be the reason for replacing it.
  write_text(folder / "mcp-token", kToken, fs::perms(0644));
  auto token = read_mcp_token(folder / "mcp-token");
  ASSERT_TRUE(token);
  EXPECT_NE(*token, kToken);
  EXPECT_EQ(mode_of(folder / "mcp-token"), 0600u);
}

TEST(McpTokenFile, MissingFileGetsAFreshTokenAndTwoTokensDiffer) {
  TestFolder folder;
  auto first = read_mcp_token(folder / "mcp-token");
  ASSERT_TRUE(first);
  EXPECT_TRUE(is_new_token(*first));
  // Called while a good token is stored: new_mcp_token replaces it, where read_mcp_token would
  // have kept it.
  auto second = new_mcp_token(folder / "mcp-token");
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(folder.names(), std::set<std::string>{"mcp-token"}) << "no .writing sibling is left";
}

TEST(McpConnectionFile, IsWrittenCompactPrivateAndWithoutSibling) {
  TestFolder folder;
  // A sibling left by an interrupted write is replaced, never written through.
  write_text(folder / "mcp.json.writing", "old", fs::perms(0644));
  ASSERT_TRUE(write_mcp_file(folder / "mcp.json", {47210, kToken}));
  EXPECT_EQ(read_text(folder / "mcp.json"), R"({"port":47210,"token":")" + kToken + R"("})");
  EXPECT_EQ(mode_of(folder / "mcp.json"), 0600u);
  // The old sibling had mode 0644 and other content; neither its name nor its mode may survive the
  // write.
  EXPECT_EQ(folder.names(), std::set<std::string>{"mcp.json"});
}

TEST(McpConnectionFile, AFolderInItsPlaceFailsAndLeavesNoSibling) {
  TestFolder folder;
  fs::create_directory(folder / "mcp.json");
  auto written = write_mcp_file(folder / "mcp.json", {47210, kToken});
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().display().starts_with("disk: ")) << written.error().display();
  // Only the directory made above remains, so the failed write has cleaned up its own sibling.
  EXPECT_EQ(folder.names(), std::set<std::string>{"mcp.json"});
}

TEST(McpConnectionFile, ReaderTable) {
  // Most accepted rows are other spellings of this one record: members in either order, extra
  // members, an escaped name, or an array of exactly port and token.
  const std::optional<McpFile> record = McpFile{47210, "t"};
  // The port must be written as an integer from 0 to 65535, so 65536 is refused, and so are
  // 47210.0 and 4.721e4 although their value would fit. A repeated member or text after the
  // closing brace refuses the whole record.
  const struct {
    std::string text;
    std::optional<McpFile> read;
  } cases[] = {
      {R"({"port":47210,"token":"t"})", record},
      {" \t\r\n{\"token\":\"t\",\"port\":47210}\n ", record},
      {R"({"port":47210,"token":"t","more":{"deep":[[[{"x":null}]]]}})", record},
      {R"({"po\u0072t":47210,"token":"t"})", record},  // names compared after unescaping
      {R"([47210,"t"])", record},
      {R"({"port":0,"token":""})", McpFile{0, ""}},
      {R"({"port":65535,"token":"\u00e9"})", McpFile{65535, "\xC3\xA9"}},
      {R"({"port":"47210","token":"t"})", std::nullopt},
      {R"({"port":65536,"token":"t"})", std::nullopt},
      {R"({"port":-1,"token":"t"})", std::nullopt},
      {R"({"port":47210.0,"token":"t"})", std::nullopt},
      {R"({"port":4.721e4,"token":"t"})", std::nullopt},
      {R"({"port":47210})", std::nullopt},
      {R"({"token":"t"})", std::nullopt},
      {R"({"port":1,"port":2,"token":"t"})", std::nullopt},
      {R"({"port":1,"token":"t","token":"u"})", std::nullopt},
      {R"({"port":47210,"token":"t"}x)", std::nullopt},
      {R"({"port":47210,"token":"t"}{})", std::nullopt},
      {"\xEF\xBB\xBF{\"port\":47210,\"token\":\"t\"}", std::nullopt},
      {R"({"port":47210,"token":1})", std::nullopt},
      {R"({"port":[47210],"token":"t"})", std::nullopt},
      {R"([47210])", std::nullopt},
      {R"([47210,"t",3])", std::nullopt},
      {R"(["t",47210])", std::nullopt},
      {"47210", std::nullopt},
      {"", std::nullopt},
      {"{", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_mcp_file(c.text), c.read) << c.text;
}

TEST(McpConnectionFile, APassedOverMemberMayNestDeeperThanAnyLimit) {
  // 100000 levels would exhaust the stack of a reader that calls itself for each level, so an
  // unknown member has to be skipped without such recursion.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(parse_mcp_file(R"({"x":)" + deep + R"(,"port":5,"token":"t"})"), (McpFile{5, "t"}));
}

TEST(McpConnectionFile, ReadingAMissingFileGivesNothing) {
  TestFolder folder;
  // A missing file is an ordinary state and gives nullopt; the same path then reads back what was
  // written.
  EXPECT_EQ(read_mcp_file(folder / "mcp.json"), std::nullopt);
  ASSERT_TRUE(write_mcp_file(folder / "mcp.json", {1, "x"}));
  EXPECT_EQ(read_mcp_file(folder / "mcp.json"), (McpFile{1, "x"}));
}

}  // namespace
}  // namespace tansel::mcp
