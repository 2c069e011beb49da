// Handing work to the GTK main loop from any thread.
#pragma once

#include <functional>

namespace tansel::shell {

// Runs `work` on the thread of the default GLib main context, at its next iteration; never
// inline, even when called from that thread, so a caller never re-enters itself.
void post_to_main_loop(std::function<void()> work);

}  // namespace tansel::shell
