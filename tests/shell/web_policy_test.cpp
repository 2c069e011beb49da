/*
 * Pins three decisions about what the application's window may do, each as a table of inputs and
 * expected results run through one free function. may_call_commands weighs a caller's Origin and
 * Referer against the page on show, decide_navigation sorts an address by window and gesture, and
 * content_security_policy derives the policy text from a feedback address. The tables share no
 * state, so rows can be added or reordered freely.
 */
#include "shell/web_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tansel::shell {
namespace {

constexpr const char* kPage = "app://localhost/index.html";

TEST(WebPolicy, OnlyTheApplicationsPageMayCallCommands) {
  using O = std::optional<std::string_view>;
  // The headers are optionals because absent and empty differ: without an Origin the Referer
  // decides, while an empty Origin is a present one that matches nothing, so that row is refused.
  const struct {
    O origin;
    O referer;
    const char* page;
    bool allowed;
  } cases[] = {
      // The page's own calls: no Origin (same origin), its own Referer.
      {std::nullopt, "app://localhost/index.html", kPage, true},
      {"app://localhost", std::nullopt, kPage, true},
      {"app://localhost", "app://localhost/index.html", kPage, true},
      // A foreign caller names itself in Origin, whatever its Referer says.
      {"http://127.0.0.1:8000", "app://localhost/index.html", kPage, false},
      {"null", std::nullopt, kPage, false},
      {"app://localhost.evil", std::nullopt, kPage, false},
      {"app://localhost:1", std::nullopt, kPage, false},
      {"", std::nullopt, kPage, false},
      // Nothing tells who calls.
      {std::nullopt, std::nullopt, kPage, false},
      {std::nullopt, "http://127.0.0.1/index.html", kPage, false},
      {std::nullopt, "app://localhost.evil/x", kPage, false},
      {std::nullopt, "app://localhost", kPage, false},
      // The window shows something else.
      {"app://localhost", "app://localhost/index.html", "http://127.0.0.1/", false},
      {"app://localhost", "app://localhost/index.html", "", false},
      {"app://localhost", "app://localhost/index.html", "app://localhostx/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_call_commands(c.origin, c.referer, c.page), c.allowed)
        << c.origin.value_or("(none)") << " | " << c.referer.value_or("(none)") << " | " << c.page;
  }
}

TEST(WebPolicy, WindowStaysOnItsPagesAndSendsFollowedWebLinksToTheBrowser) {
  // A web link needs a gesture to reach the browser, whether or not it asks for a new window; the
  // application's own page is allowed in place but not in a second window.
  const struct {
    const char* uri;
    bool new_window;
    bool gesture;
    Navigation expected;
  } cases[] = {
      {"app://localhost/index.html", false, false, Navigation::Allow},
      {"app://localhost/", false, true, Navigation::Allow},
      {"app://localhost/index.html", true, true, Navigation::Refuse},
      {"https://example.org/", false, true, Navigation::OpenInBrowser},
      {"HTTP://example.org/", true, true, Navigation::OpenInBrowser},
      {"https://example.org/", false, false, Navigation::Refuse},
      {"https://example.org/", true, false, Navigation::Refuse},
      {"http://127.0.0.1:5173/", false, false, Navigation::Refuse},
      {"file:///etc/passwd", false, true, Navigation::Refuse},
      {"data:text/html,x", false, true, Navigation::Refuse},
      {"about:blank", false, false, Navigation::Refuse},
      {"javascript:alert(1)", false, true, Navigation::Refuse},
      {"app://other/index.html", false, true, Navigation::Refuse},
      {"httpsx://example.org/", false, true, Navigation::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation(c.uri, c.new_window, c.gesture), c.expected)
        << c.uri << " new_window=" << c.new_window << " gesture=" << c.gesture;
  }
}

TEST(WebPolicy, OnlyTheFeedbackAddressOriginJoinsTheConnections) {
  const std::string base(kContentSecurityPolicy);
  const struct {
    const char* address;
    const char* connect;
  } cases[] = {
      {"https://feedback.tansel.app/feedback", "connect-src 'self' https://feedback.tansel.app;"},
      {"http://127.0.0.1:4567/feedback?x=1", "connect-src 'self' http://127.0.0.1:4567;"},
      {"HTTPS://example.org", "connect-src 'self' HTTPS://example.org;"},
      {"", "connect-src 'self';"},
      {"file:///etc/passwd", "connect-src 'self';"},
      {"https://a.example; script-src *", "connect-src 'self';"},
  };
  for (const auto& c : cases) {
    const std::string policy = content_security_policy(c.address);
    EXPECT_NE(policy.find(c.connect), std::string::npos) << c.address << " -> " << policy;
    EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos) << policy;
  }
  // An address that yields no origin must leave the constant as it is, byte for byte.
  EXPECT_EQ(content_security_policy(""), base);
}

}  // namespace
}  // namespace tansel::shell
