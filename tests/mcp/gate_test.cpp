/*
 * Tests the gate's functions directly, without a socket or a running endpoint. The first tables
 * take the origin check and the parsing of the Authorization header alone; the next one puts them
 * together in judge_request and shows which refusal wins when several apply. The last tests cover
 * replacing the shared token and the status and body that go with each refusal.
 */
#include "mcp/gate.h"

#include <gtest/gtest.h>

namespace tansel::mcp {
namespace {

// Half letters and half digits, so a copy with the letters in upper case keeps its length and
// differs in case alone.
const std::string kToken = std::string(32, 'a') + std::string(32, '0');

TEST(McpGate, OriginsAllowedForThePortOnly) {
  // The origin is compared as exact text with the port given: a slash at the end, upper case,
  // https, a missing port or a leading zero is enough to refuse it.
  const struct {
    std::string origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:47210", true},
      {"http://localhost:47210", true},
      {"http://127.0.0.1:47210/", false},
      {"http://LOCALHOST:47210", false},
      {"https://127.0.0.1:47210", false},
      {"http://localhost", false},
      {"http://127.0.0.1:27210", false},
      {"http://[::1]:47210", false},
      {"null", false},
      {"", false},
      {"http://127.0.0.1:047210", false},
      {" http://127.0.0.1:47210", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_origin(c.origin, 47210), c.allowed) << c.origin;
}

TEST(McpGate, BearerTokenTable) {
  // The scheme is matched in any case but needs a space after it, not a tab. Spaces around the
  // token are dropped and those inside it are kept. "Bearer " gives an empty token, which differs
  // from nullopt for a header that does not fit.
  const struct {
    std::string header;
    std::optional<std::string> token;
  } cases[] = {
      {"Bearer abc", "abc"},
      {"bearer abc", "abc"},
      {"BEARER abc", "abc"},
      {"bEaReR   abc  ", "abc"},
      {"Bearer ", ""},
      {"Bearer", std::nullopt},
      {"Bearer\tabc", std::nullopt},
      {" Bearer abc", std::nullopt},
      {"Basic abc", std::nullopt},
      {"Bearer abc def", "abc def"},
      {"", std::nullopt},
      {"Bearers abc", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto token = bearer_token(c.header);
    // Copied into a std::string so that both sides of the comparison have the same type.
    EXPECT_EQ(token ? std::optional<std::string>(*token) : std::nullopt, c.token) << c.header;
  }
}

TEST(McpGate, RefusalsComeInTheirOrder) {
  const SharedToken token(kToken);
  const std::string bearer = "Bearer " + kToken;
  const std::string other_case = "Bearer " + std::string(32, 'A') + std::string(32, '0');
  // The first 63 of the 64 characters, so a comparison that accepted a mere prefix would be
  // caught.
  const std::string shorter = "Bearer " + kToken.substr(0, 63);
  using O = std::optional<std::string_view>;
  const struct {
    // nullopt means the header is absent, which is allowed for the origin; an empty origin is a
    // header that was sent, and it is refused.
    O origin;
    O authorization;
    // The query is left out of the path check, and a full URL as the target is accepted too, while
    // "/mcp/" and "/MCP" are not.
    std::string target;
    std::optional<Refusal> refusal;
  } cases[] = {
      {std::nullopt, bearer, "/mcp", std::nullopt},
      {"http://localhost:47210", bearer, "/mcp?x=1", std::nullopt},
      {"http://evil.example", std::nullopt, "/nowhere", Refusal::Origin},
      {"http://localhost:47210\x01", bearer, "/mcp", Refusal::Origin},
      {"", bearer, "/mcp", Refusal::Origin},
      {std::nullopt, std::nullopt, "/nowhere", Refusal::Token},
      {"http://127.0.0.1:47210", "Bearer wrong", "/nowhere", Refusal::Token},
      {std::nullopt, other_case, "/mcp", Refusal::Token},
      {std::nullopt, shorter, "/mcp", Refusal::Token},
      {std::nullopt, bearer + " more", "/mcp", Refusal::Token},
      {std::nullopt, "Bearer " + kToken + "\x7F", "/mcp", Refusal::Token},
      {std::nullopt, bearer, "/", Refusal::Path},
      {std::nullopt, bearer, "", Refusal::Path},
      {std::nullopt, bearer, "/mcp/", Refusal::Path},
      {std::nullopt, bearer, "/MCP", Refusal::Path},
      {std::nullopt, bearer, "http://127.0.0.1:47210/mcp", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_request(c.origin, c.authorization, c.target, token, 47210), c.refusal)
        << c.origin.value_or("-") << " | " << c.authorization.value_or("-") << " | " << c.target;
  }
}

TEST(McpGate, ARenewedTokenCountsAtTheNextRequest) {
  SharedToken token(kToken);
  const std::string renewed(64, 'b');
  // The same object is changed in place: the old token stops matching at once, with no time when
  // both are valid.
  token.replace(renewed);
  EXPECT_FALSE(token.matches(kToken));
  EXPECT_TRUE(token.matches(renewed));
}

TEST(McpGate, RefusalBodiesAreExact) {
  EXPECT_EQ(refusal_reply(Refusal::Origin).status, 403u);
  // The JSON around the message takes 64 bytes and this message 37, which makes 101; the message
  // for a bad token has 39, which makes 103.
  EXPECT_EQ(refusal_reply(Refusal::Origin).body.size(), 101u);
  EXPECT_EQ(refusal_reply(Refusal::Token).status, 401u);
  EXPECT_EQ(refusal_reply(Refusal::Token).body.size(), 103u);
  EXPECT_EQ(refusal_reply(Refusal::Path).status, 404u);
  EXPECT_EQ(refusal_reply(Refusal::Path).body,
            R"({"error":{"code":-32000,"message":"Not Found"},"id":null,"jsonrpc":"2.0"})");
}

}  // namespace
}  // namespace tansel::mcp
