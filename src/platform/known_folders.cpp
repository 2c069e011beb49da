/*
 * Finds per-user folders through GLib and the environment, taking null or empty text as no answer.
 * The data folder falls back on the profile folder.
 */
#include "platform/known_folders.h"

#include <glib.h>

#include <cstdlib>
#include <string_view>

namespace tansel::platform {

namespace {

std::optional<std::filesystem::path> non_empty(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::filesystem::path(text);
}

}  // namespace

std::optional<std::filesystem::path> documents_folder() {
  // GLib caches the user-dirs file; reload so a changed environment is seen.
  g_reload_user_special_dirs_cache();
  return non_empty(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
}

std::optional<std::filesystem::path> profile_folder() {
  if (auto home = non_empty(std::getenv("HOME"))) return home;
  return non_empty(g_get_home_dir());
}

std::optional<std::filesystem::path> user_data_folder() {
  // A relative value is ignored: with XDG_DATA_HOME=data and HOME=/home/a the result is
  // /home/a/.local/share.
  if (auto data = non_empty(std::getenv("XDG_DATA_HOME")); data && data->is_absolute()) {
    return data;
  }
  auto profile = profile_folder();
  if (!profile) return std::nullopt;
  return *profile / ".local" / "share";
}

}  // namespace tansel::platform
