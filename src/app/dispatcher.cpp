#include "app/dispatcher.h"

namespace tansel::app {

// No command of the program's own is built yet: every name is left to the window shell.
bool invoke_handler(shell::Call&) {
  return false;
}

}  // namespace tansel::app
