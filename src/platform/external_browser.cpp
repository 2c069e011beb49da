#include "platform/external_browser.h"

#include <glib.h>

namespace tansel::platform {

Result<void> open_in_browser(const std::string& url) {
  // An address that begins with "-" would be read as an option of xdg-open.
  if (url.empty() || url.front() == '-') return fail(AppError::bad_request("not a web address"));
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  GError* error = nullptr;
  // DO_NOT_REAP_CHILD is not set: GLib reaps the child, so it never lingers as a zombie.
  const gboolean started =
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
  if (!started) {
    AppError failure = AppError::io(error->message);
    g_error_free(error);
    return fail(std::move(failure));
  }
  return {};
}

}  // namespace tansel::platform
