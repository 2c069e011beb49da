#include "shell/file_drops.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/file_io.h"

namespace tansel::shell {

std::vector<std::string> dropped_paths(const char* const* uris) {
  std::vector<std::string> paths;
  for (const char* const* uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(*uri, &host, nullptr);
    // A file on another host would be read as the local file of the same path.
    const bool local = host == nullptr || std::string_view(host) == "localhost";
    if (path != nullptr && local) paths.emplace_back(path);
    g_free(path);
    g_free(host);
  }
  return paths;
}

Result<Bytes> read_dropped_file(std::string_view uri, const std::vector<std::string>& dropped,
                                std::uint64_t most) {
  const std::string text(uri);
  const char* const uris[] = {text.c_str(), nullptr};
  const auto paths = dropped_paths(uris);
  if (paths.empty() || std::find(dropped.begin(), dropped.end(), paths.front()) == dropped.end()) {
    return tl::unexpected(AppError::bad_request("the file was not dropped on the window"));
  }
  const std::filesystem::path path(paths.front());
  const auto kind = platform::entry_kind(path);
  if (!kind) return tl::unexpected(kind.error());
  if (*kind != platform::EntryKind::RegularFile) {
    return tl::unexpected(AppError::bad_request("the dropped item is not a file"));
  }
  auto file = platform::FileHandle::open(path);
  if (!file) return tl::unexpected(file.error());
  const auto size = file->size();
  if (!size) return tl::unexpected(size.error());
  if (*size > most) {
    return tl::unexpected(AppError::bad_request(
        fmt::format("the file is too large ({} bytes); the limit is {} bytes", *size, most)));
  }
  return file->read_rest();
}

namespace {

// One drag's state: whether it was announced, and the paths its data gave so far (the web view
// asks for the data while the drag moves, and may not ask again at the drop).
struct FileDrag {
  FileDragHandler handler;
  bool entered = false;
  std::vector<std::string> paths;
};

bool carries_files(GdkDragContext* context) {
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

gboolean on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer data) {
  auto& drag = *static_cast<FileDrag*>(data);
  if (carries_files(context)) {
    drag.handler(drag.entered ? "over" : "enter", {});
    drag.entered = true;
  }
  return FALSE;
}

// GTK also sends a leave just before a drop; the drop that follows still has its paths.
void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto& drag = *static_cast<FileDrag*>(data);
  if (!drag.entered) return;
  drag.entered = false;
  drag.handler("leave", {});
}

void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint, guint,
             gpointer data) {
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (uris == nullptr) return;
  static_cast<FileDrag*>(data)->paths = dropped_paths(uris);
  g_strfreev(uris);
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer data) {
  auto& drag = *static_cast<FileDrag*>(data);
  if (carries_files(context)) drag.handler("drop", std::exchange(drag.paths, {}));
  drag.entered = false;
  return FALSE;
}

}  // namespace

void watch_file_drags(GtkWidget* view, FileDragHandler handler) {
  auto drag = std::make_unique<FileDrag>();
  drag->handler = std::move(handler);
  FileDrag* state = drag.get();
  // The state lives as long as the view.
  g_object_set_data_full(G_OBJECT(view), "tansel-file-drag", drag.release(),
                         [](gpointer data) { delete static_cast<FileDrag*>(data); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
}

}  // namespace tansel::shell
