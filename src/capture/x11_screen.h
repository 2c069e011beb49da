// The screen as the X server shows it: monitors from XRandR, pixels read from the root window
// over a connection of the capture's own, so the capture never touches the window's one.
#pragma once

#include <memory>

#include "capture/window_capture.h"

namespace tansel::capture {

class X11Screen final : public ScreenFacility {
 public:
  // Opens the connection; without an X display (Wayland alone, or none) every query fails.
  X11Screen();
  ~X11Screen() override;
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  Result<ScreenRect> monitor_containing(ScreenPoint point) override;
  Result<RgbaImage> capture_region(const ScreenRect& monitor, const Crop& crop) override;

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace tansel::capture
