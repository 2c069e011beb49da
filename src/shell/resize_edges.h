// Resize handles for a window drawn without the system's frame.
#pragma once

#include <gtk/gtk.h>

namespace tansel::shell {

// Thin handles along the edges and at the corners of `overlay` (the window's content) that
// start a resize drag of `window`; hidden while the window is maximized.
void add_resize_edges(GtkWidget* window, GtkOverlay* overlay);

}  // namespace tansel::shell
