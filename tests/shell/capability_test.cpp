#include "shell/capability.h"

#include <gtest/gtest.h>

namespace tansel::shell {
namespace {

TEST(Capability, GrantsTheWindowItsCommandsAndNoOthers) {
  const struct {
    const char* key;
    bool granted;
  } cases[] = {
      {"plugin:app|version", true},
      {"plugin:window|minimize", true},
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|close", true},
      {"plugin:window|destroy", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|is_maximized", true},
      {"plugin:event|listen", true},
      {"plugin:process|restart", true},
      {"plugin:updater|check", true},
      {"plugin:updater|download", true},
      {"plugin:updater|install", true},
      // Left out on purpose: the combined update and the plain exit.
      {"plugin:updater|download_and_install", false},
      {"plugin:process|exit", false},
      // Window actions beyond the five granted ones.
      {"plugin:window|set_size", false},
      {"plugin:window|set_decorations", false},
      {"plugin:window|unminimize", false},
      // Exact keys only.
      {"plugin:app|Version", false},
      {"plugin:app|version ", false},
      {"app|version", false},
      {"plugin:fs|read_file", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_granted(c.key), c.granted) << c.key;
}

TEST(Capability, TellsShellCommandsFromTheProgramsOwn) {
  EXPECT_TRUE(is_shell_command("plugin:app|version"));
  EXPECT_TRUE(is_shell_command("plugin:anything"));
  EXPECT_FALSE(is_shell_command("library_list"));
  EXPECT_FALSE(is_shell_command("Plugin:app|version"));
}

}  // namespace
}  // namespace tansel::shell
