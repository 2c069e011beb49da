// The window shell's own commands (declared in src/shell/commands.json): the application's
// names, the window actions and the restart.
#include "shell/commands/shell_commands.h"

#include "shell/shell.h"

namespace tansel::shell {

void ShellCommands::app_version(Call& call, Shell& shell) {
  call.resolver.json(shell.config().version);
}

void ShellCommands::app_name(Call& call, Shell& shell) {
  call.resolver.json(shell.config().product_name);
}

void ShellCommands::app_identifier(Call& call, Shell& shell) {
  call.resolver.json(shell.config().identifier);
}

void ShellCommands::window_minimize(Call& call, Shell& shell) {
  shell.minimize(call);
}

void ShellCommands::window_toggle_maximize(Call& call, Shell& shell) {
  shell.toggle_maximize(call);
}

void ShellCommands::window_close(Call& call, Shell& shell) {
  shell.close(call);
}

void ShellCommands::window_destroy(Call& call, Shell& shell) {
  shell.destroy(call);
}

void ShellCommands::window_start_dragging(Call& call, Shell& shell) {
  shell.start_dragging(call);
}

void ShellCommands::process_restart(Call& call, Shell& shell) {
  shell.restart(call);
}

}  // namespace tansel::shell
