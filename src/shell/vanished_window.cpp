#include "shell/vanished_window.h"

// Kept apart from the rest of the shell: Xlib's header defines names (Status, Bool) that clash.
#include <gdk/gdkx.h>

#include <cstdio>

namespace tansel::shell {

namespace {

XErrorHandler gdk_handler = nullptr;
GtkWidget* watched = nullptr;

// Reads GDK's own records only: an error handler may send no request.
bool belongs(GdkWindow* window, XID id) {
  if (window == nullptr) return false;
  if (gdk_window_has_native(window) && gdk_x11_window_get_xid(window) == id) return true;
  for (GList* child = gdk_window_peek_children(window); child != nullptr; child = child->next) {
    if (belongs(static_cast<GdkWindow*>(child->data), id)) return true;
  }
  return false;
}

int on_x_error(Display* display, XErrorEvent* error) {
  // The answer to a request sent before the window's destruction was read: whatever asked is
  // answered that the window is gone, and the close that follows saves the book.
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gone && watched != nullptr && belongs(gtk_widget_get_window(watched), error->resourceid)) {
    std::fprintf(stderr, "the window vanished (X request %d)\n", error->request_code);
    return 0;
  }
  return gdk_handler != nullptr ? gdk_handler(display, error) : 0;
}

}  // namespace

void survive_vanished_window(GtkWidget* window) {
  if (gdk_handler != nullptr || !GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) return;
  watched = window;
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { watched = nullptr; }),
                   nullptr);
  gdk_handler = XSetErrorHandler(on_x_error);
}

}  // namespace tansel::shell
