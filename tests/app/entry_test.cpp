/*
 * Checks how the command line selects bridge mode and automation, and that the app's context is
 * built only when the embedded files include the page. Each test passes literal values to plain
 * functions, so the tests share no state and need no order.
 */
#include "app/entry.h"

#include <gtest/gtest.h>

#include "app/config.h"

namespace tansel::app {
namespace {

using Args = std::vector<std::string>;

TEST(Entry, BridgeModeOnlyForAnExactFirstSwitch) {
  // The switch counts only as the second item, in its exact spelling, whatever follows it. Lists
  // of one item or none must be answered too.
  const struct {
    Args args;
    bool bridge;
  } cases[] = {
      {{"tansel", "--mcp"}, true},
      {{"tansel", "--mcp", "Novel.tansel", "--automation"}, true},
      {{"tansel", "--MCP"}, false},
      {{"tansel", "--mcp="}, false},
      {{"tansel", "--mcpx"}, false},
      {{"tansel", "-mcp"}, false},
      {{"tansel", "Novel.tansel", "--mcp"}, false},
      {{"tansel"}, false},
      {{"--mcp"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_bridge_mode(c.args), c.bridge) << ::testing::PrintToString(c.args);
  }
}

TEST(Entry, AutomationOnlyWithItsSwitchAfterTheProgramsPath) {
  // This switch may stand at whatever place after the first, again in its exact spelling.
  EXPECT_TRUE(automation_requested({"tansel", "--automation"}));
  EXPECT_TRUE(automation_requested({"tansel", "--MCP", "--automation"}));
  EXPECT_FALSE(automation_requested({"tansel"}));
  EXPECT_FALSE(automation_requested({"--automation"}));
  EXPECT_FALSE(automation_requested({"tansel", "--Automation", "--automation=1"}));
  EXPECT_FALSE(automation_requested({}));
}

TEST(Context, BuiltFromTheEmbeddedFilesOnlyWithThePage) {
  static const unsigned char kEmpty[] = {0x3b};  // a brotli stream of no bytes
  const shell::EmbeddedAsset with_page[] = {{"/index.html", kEmpty, 1, 0}};
  auto context = build_context(with_page);
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->config.window.label, "main");
  EXPECT_EQ(context->config.version, "0.3.3");
  EXPECT_NE(context->assets.find("/index.html"), nullptr);

  // Having some asset is not enough: without the page there is no context.
  const shell::EmbeddedAsset without_page[] = {{"/assets/a.js", kEmpty, 1, 0}};
  EXPECT_FALSE(build_context(without_page).has_value());
}

}  // namespace
}  // namespace tansel::app
