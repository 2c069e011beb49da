#include "app/entry.h"

#include <gtest/gtest.h>

namespace tansel::app {
namespace {

using Args = std::vector<std::string>;

TEST(Entry, BridgeModeOnlyForAnExactFirstSwitch) {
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
  EXPECT_TRUE(automation_requested({"tansel", "--automation"}));
  EXPECT_TRUE(automation_requested({"tansel", "--MCP", "--automation"}));
  EXPECT_FALSE(automation_requested({"tansel"}));
  EXPECT_FALSE(automation_requested({"--automation"}));
  EXPECT_FALSE(automation_requested({"tansel", "--Automation", "--automation=1"}));
  EXPECT_FALSE(automation_requested({}));
}

}  // namespace
}  // namespace tansel::app
