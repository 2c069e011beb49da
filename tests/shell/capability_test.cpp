/*
 * Checks which channel names the window may call. A name is first turned into a capability key; a
 * name that yields none belongs to the program and is not judged here. A key is then either
 * granted or refused. The tests cover fixed examples of all three outcomes, the whole list of
 * shell commands, and the form of the key itself.
 */
#include "shell/capability.h"

#include <gtest/gtest.h>

#include "shell/commands/shell_commands.h"

namespace tansel::shell {
namespace {

// Keeps "not a shell command" apart from "refused", which a plain yes or no would blur.
enum class Verdict { Granted, Refused, ProgramCommand };

// The order matters: is_granted can be asked only once there is a key.
Verdict verdict(std::string_view name) {
  const auto key = capability_key(name);
  if (!key) return Verdict::ProgramCommand;
  return is_granted(*key) ? Verdict::Granted : Verdict::Refused;
}

TEST(Capability, GrantsTheWindowItsShellCommandsAndNoOthers) {
  // The odd spellings show where the line runs. "app_Version" and "app_" have a known prefix, so
  // they get a key and are refused, whereas "App_version" and "appversion" lack the exact prefix
  // with its underscore and count as program commands. Case therefore matters on both sides of the
  // underscore.
  const struct {
    const char* name;
    Verdict verdict;
  } cases[] = {
      {"app_version", Verdict::Granted},
      {"window_minimize", Verdict::Granted},
      {"window_toggle_maximize", Verdict::Granted},
      {"window_close", Verdict::Granted},
      {"window_destroy", Verdict::Granted},
      {"window_start_dragging", Verdict::Granted},
      {"window_is_maximized", Verdict::Granted},
      {"event_listen", Verdict::Granted},
      {"process_restart", Verdict::Granted},
      {"updater_check", Verdict::Granted},
      {"updater_download", Verdict::Granted},
      {"updater_install", Verdict::Granted},
      {"webview_set_spelling_languages", Verdict::Granted},
      {"clipboard_read_image", Verdict::Granted},
      {"clipboard_read_html", Verdict::Granted},
      {"clipboard_read_text", Verdict::Granted},
      {"window_dropped_files", Verdict::Granted},
      {"window_read_dropped_file", Verdict::Granted},
      // The clipboard is only read.
      {"clipboard_write_text", Verdict::Refused},
      {"clipboard_write_html", Verdict::Refused},
      {"clipboard_clear", Verdict::Refused},
      // Left out on purpose: the combined update and the plain exit.
      {"updater_download_and_install", Verdict::Refused},
      {"process_exit", Verdict::Refused},
      // Window actions beyond the five granted ones.
      {"window_set_size", Verdict::Refused},
      {"window_set_decorations", Verdict::Refused},
      {"window_unminimize", Verdict::Refused},
      {"app_Version", Verdict::Refused},
      {"app_", Verdict::Refused},
      // The program's own commands are not the shell's to grant.
      {"library_list", Verdict::ProgramCommand},
      {"book_open", Verdict::ProgramCommand},
      {"mcp_start", Verdict::ProgramCommand},
      {"App_version", Verdict::ProgramCommand},
      {"appversion", Verdict::ProgramCommand},
      {"plugin:app|version", Verdict::ProgramCommand},
      {"", Verdict::ProgramCommand},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.name), c.verdict) << c.name;
}

// The manifest's commands are the shell's own, each granted to the window.
TEST(Capability, EveryShellCommandIsGranted) {
  // With an empty list the loop below would pass without having checked anything.
  ASSERT_FALSE(shell_commands().empty());
  for (const auto& [name, command] : shell_commands()) {
    EXPECT_EQ(verdict(name), Verdict::Granted) << name;
  }
}

// The first underscore alone separates the two parts; later ones stay, as in "window" and
// "toggle_maximize". A key says nothing about permission: the combined update has one and is still
// refused. The prefix "journal" is not one of the shell's, so there is no key.
TEST(Capability, KeyOfAChannelName) {
  EXPECT_EQ(capability_key("window_toggle_maximize"), "plugin:window|toggle_maximize");
  EXPECT_EQ(capability_key("updater_download_and_install"), "plugin:updater|download_and_install");
  EXPECT_EQ(capability_key("journal_append"), std::nullopt);
}

}  // namespace
}  // namespace tansel::shell
