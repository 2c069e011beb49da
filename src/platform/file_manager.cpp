/*
 * Opens a folder by starting xdg-open, or asks the file manager over the session bus to select a
 * file. Both entry points make the path absolute first, on the calling thread. Revealing a file
 * then moves to a detached thread, where a failed bus call leads to xdg-open on the parent folder.
 * Only a failure to start xdg-open is reported.
 */
#include "platform/file_manager.h"

#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "platform/process.h"

namespace tansel::platform {

namespace fs = std::filesystem;

namespace {

// How long the file manager may take to start and answer before its folder is opened instead.
constexpr int kShowItemsTimeoutMs = 10'000;

// An absolute path never begins with "-", so xdg-open cannot take it for an option.
fs::path absolute_path(const fs::path& path) {
  // The error_code overload does not throw; its failure leaves an empty path, and "books" then
  // becomes "/books".
  std::error_code ignored;
  fs::path absolute = fs::absolute(path, ignored);
  return absolute.empty() ? fs::path("/") / path : absolute;
}

Result<void> start_xdg_open(const fs::path& folder) {
  return spawn_detached({"xdg-open", folder.string()});
}

// `what` is "" when `path` is the folder itself and "of " when it is a file in that folder.
void report(const char* what, const fs::path& path, const AppError& error) {
  std::fprintf(stderr, "the folder %s%s could not be opened: %s\n", what, path.c_str(),
               error.detail().c_str());
}

// True when the file manager accepted the request.
bool show_items(const fs::path& file) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return false;
  }
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    g_object_unref(bus);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  // The builder copies the string, so `uri` can be freed before the call.
  g_variant_builder_add(&uris, "s", uri);
  g_free(uri);
  // "(ass)" is an array of strings followed by one string; g_variant_new consumes the builder and
  // the call takes the floating result.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

void open_folder_in_file_manager(const fs::path& folder) {
  const fs::path absolute = absolute_path(folder);
  if (auto started = start_xdg_open(absolute); !started) report("", absolute, started.error());
}

void reveal_in_file_manager(const fs::path& file) {
  start_thread([absolute = absolute_path(file)] {
    if (show_items(absolute)) return;
    if (auto started = start_xdg_open(absolute.parent_path()); !started) {
      report("of ", absolute, started.error());
    }
  }).detach();
}

}  // namespace tansel::platform
