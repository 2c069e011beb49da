// A window whose X window another program destroyed (a window manager's forced close,
// `xdotool windowclose`): the page lives on without it and saves the book, so what still drew to
// the vanished window must not end the program first.
#pragma once

#include <gtk/gtk.h>

namespace tansel::shell {

// On an X display, installs an X error handler that passes over the errors saying that the
// shown `window` (or one of its native children) no longer exists, which GDK's own handler ends
// the program on, and hands every other error to GDK.
void survive_vanished_window(GtkWidget* window);

}  // namespace tansel::shell
