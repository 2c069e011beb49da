/*
 * Lays eight invisible event boxes over the window's content, four along the edges and four at the
 * corners, and turns a primary press on one into a resize drag by the window manager. Each box
 * carries its edge and cursor name as object data, which its signal handlers read back. The list
 * of boxes hangs on the window, so that the state handler can hide them all while it is maximized.
 */
#include "shell/resize_edges.h"

#include <array>
#include <vector>

namespace tansel::shell {

namespace {

constexpr int kEdge = 6;     // thickness of the resize edges, in logical pixels
constexpr int kCorner = 16;  // length of the corner handles

}  // namespace

void add_resize_edges(GtkWidget* window, GtkOverlay* overlay) {
  // The handles, kept with the window for as long as it lives.
  auto* edges = new std::vector<GtkWidget*>();
  // The window frees the list when it is itself destroyed, which keeps the raw pointer given to
  // the state handler valid. The list does not own the widgets.
  g_object_set_data_full(G_OBJECT(window), "tansel-edges", edges,
                         [](gpointer list) { delete static_cast<std::vector<GtkWidget*>*>(list); });
  // Without a frame the window has no resize border of the system: thin handles of our own
  // along the edges and at the corners start a resize drag.
  struct Handle {
    GdkWindowEdge edge;
    GtkAlign horizontal;
    GtkAlign vertical;
    const char* cursor;
  };
  // Corners come after the edges because later overlay children lie on top; the edge strips span
  // the full side and would otherwise cover them.
  constexpr std::array handles{
      Handle{GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, "n-resize"},
      Handle{GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, "s-resize"},
      Handle{GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, "w-resize"},
      Handle{GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, "e-resize"},
      Handle{GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, "nw-resize"},
      Handle{GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, "ne-resize"},
      Handle{GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, "sw-resize"},
      Handle{GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, "se-resize"},
  };
  for (const auto& handle : handles) {
    GtkWidget* box = gtk_event_box_new();
    // Without a visible window the box catches input but paints nothing over the content.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    const bool corner = handle.horizontal != GTK_ALIGN_FILL && handle.vertical != GTK_ALIGN_FILL;
    // -1 leaves a filled direction to the alignment. The north handle asks for -1 by 6 and
    // stretches across the top; the north-west one asks for 16 by 16.
    gtk_widget_set_size_request(box,
                                handle.horizontal == GTK_ALIGN_FILL ? -1
                                : corner                            ? kCorner
                                                                    : kEdge,
                                handle.vertical == GTK_ALIGN_FILL ? -1
                                : corner                          ? kCorner
                                                                  : kEdge);
    gtk_widget_set_halign(box, handle.horizontal);
    gtk_widget_set_valign(box, handle.vertical);
    // The number is stored in the pointer itself, so nothing needs freeing.
    // GDK_WINDOW_EDGE_NORTH_WEST is 0 and is stored as null, which reads back as 0 again.
    g_object_set_data(G_OBJECT(box), "tansel-edge", GINT_TO_POINTER(handle.edge));
    g_object_set_data(G_OBJECT(box), "tansel-cursor", const_cast<char*>(handle.cursor));
    // The cursor can be set only from here on, since a widget has no GdkWindow before it is
    // realized.
    g_signal_connect(
        box, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
          GdkWindow* target = gtk_widget_get_window(widget);
          GdkCursor* cursor = gdk_cursor_new_from_name(
              gdk_window_get_display(target),
              static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "tansel-cursor")));
          if (cursor != nullptr) {
            gdk_window_set_cursor(target, cursor);
            // The GdkWindow keeps its own reference to the cursor, so this one is dropped.
            g_object_unref(cursor);
          }
        }),
        nullptr);
    g_signal_connect(
        box, "button-press-event",
        G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer) -> gboolean {
          if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
          const auto edge = static_cast<GdkWindowEdge>(
              GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "tansel-edge")));
          // The drag needs root coordinates and the time of the press, because the window manager
          // takes over the pointer from there.
          gtk_window_begin_resize_drag(
              GTK_WINDOW(gtk_widget_get_toplevel(widget)), edge, static_cast<gint>(event->button),
              static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
          return TRUE;
        }),
        nullptr);
    gtk_overlay_add_overlay(overlay, box);
    edges->push_back(box);
  }
  // A maximized window has no edges to pull.
  g_signal_connect(
      window, "window-state-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer list) -> gboolean {
        const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        for (GtkWidget* edge : *static_cast<std::vector<GtkWidget*>*>(list)) {
          gtk_widget_set_visible(edge, !maximized);
        }
        // Returning FALSE lets other handlers see the state change as well.
        return FALSE;
      }),
      edges);
}

}  // namespace tansel::shell
