// The picture of the application window, taken from the screen itself (what the writer sees,
// other windows in front included), cut to the monitor that holds the window's centre.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/screen_rect.h"
#include "core/app_error.h"

namespace tansel::capture {

// 8 bits per channel, red, green, blue, alpha, rows top to bottom without padding.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// What the capture needs of the screen. Failures carry the facility's own text.
class ScreenFacility {
 public:
  virtual ~ScreenFacility() = default;
  // The monitor that contains the point, never the nearest one.
  virtual Result<ScreenRect> monitor_containing(ScreenPoint point) = 0;
  // Exactly the region `crop` of that monitor as the screen shows it.
  virtual Result<RgbaImage> capture_region(const ScreenRect& monitor, const Crop& crop) = 0;
};

// The centre of the window, each sum stopping at the largest signed 32-bit value.
ScreenPoint window_centre(const ScreenRect& window);

// The part of the window on the monitor; none when they do not overlap.
std::optional<Crop> window_crop_in_monitor(const ScreenRect& window, const ScreenRect& monitor);

// The PNG file of the window's part on the monitor holding its centre; fails as `Capture`.
Result<std::vector<std::uint8_t>> capture_window_image(const std::optional<ScreenRect>& window,
                                                       ScreenFacility& screen);

// The capture's error for a failure of the blocking task that ran it.
AppError capture_stopped(const std::string& what);

}  // namespace tansel::capture
