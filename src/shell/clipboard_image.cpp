/*
 * Asks GTK for the clipboard's PNG and, failing that, for any image it can decode, which is then
 * encoded as PNG. The receiver travels through the GTK callbacks as a raw heap pointer, and the
 * callback that answers takes it back and frees it.
 */
#include "shell/clipboard_image.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace tansel::shell {

namespace {

using Receiver = std::unique_ptr<ClipboardImageReceiver>;

Receiver adopt(gpointer data) {
  return Receiver(static_cast<ClipboardImageReceiver*>(data));
}

Bytes png_of(GdkPixbuf* image) {
  gchar* buffer = nullptr;
  gsize size = 0;
  if (image == nullptr ||
      !gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr)) {
    return {};
  }
  // GLib allocated the buffer, so g_free must release it, even if copying the bytes throws.
  const std::unique_ptr<gchar, decltype(&g_free)> owned(buffer, g_free);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(owned.get());
  return Bytes(bytes, bytes + size);
}

void on_any_image(GtkClipboard*, GdkPixbuf* image, gpointer data) {
  (*adopt(data))(png_of(image));
}

void on_png(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
  const gint length = selection != nullptr ? gtk_selection_data_get_length(selection) : -1;
  // The length is -1 when the request failed. Only this branch adopts data; otherwise ownership
  // passes on to on_any_image, so adopting earlier would free the receiver twice.
  if (length > 0) {
    const guchar* bytes = gtk_selection_data_get_data(selection);
    (*adopt(data))(Bytes(bytes, bytes + length));
    return;
  }
  // No PNG on offer: whatever image GTK can read, as PNG.
  gtk_clipboard_request_image(clipboard, on_any_image, data);
}

}  // namespace

void read_clipboard_image(ClipboardImageReceiver receive) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  auto receiver = std::make_unique<ClipboardImageReceiver>(std::move(receive));
  gtk_clipboard_request_contents(clipboard, gdk_atom_intern_static_string("image/png"), on_png,
                                 receiver.release());
}

}  // namespace tansel::shell
