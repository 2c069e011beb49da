/*
 * Wraps the work in a heap-allocated function and queues it as a one-shot GLib source, whose
 * destroy callback frees it.
 */
#include "shell/main_loop.h"

#include <glib.h>

#include <memory>

namespace tansel::shell {

void post_to_main_loop(std::function<void()> work) {
  auto task = std::make_unique<std::function<void()>>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source keeps the work from running again and triggers the delete below.
        return G_SOURCE_REMOVE;
      },
      task.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tansel::shell
