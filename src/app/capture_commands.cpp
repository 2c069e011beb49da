// The window capture's command body: the window's place and the screen are read on the
// blocking pool, so a runtime worker never waits for the main loop or the X server.
#include "app/commands/capture_commands.h"

#include <cstdio>
#include <optional>

#include "capture/window_capture.h"
#include "capture/x11_screen.h"

namespace tansel::app {

namespace {

std::optional<capture::ScreenRect> window_rect(shell::AppHandle* app) {
  return app == nullptr ? std::nullopt : app->window_place();
}

}  // namespace

core::asio::awaitable<Result<Bytes>> CaptureCommands::capture_window(CommandCall& call) {
  co_return co_await core::run_blocking(
      call.runtime(),
      [app = call.app()]() -> Result<Bytes> {
        capture::X11Screen screen;
        auto png = capture::capture_window_image(window_rect(app), screen);
        if (!png)
          std::fprintf(stderr, "capture_window failed: %s\n", png.error().display().c_str());
        return png;
      },
      [](std::string what) { return capture::capture_stopped(what); });
}

}  // namespace tansel::app
