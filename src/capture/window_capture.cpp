/*
 * Turns the window's place on the desktop into a PNG file: the window's centre selects the
 * monitor, the window is cut to it, and that region is captured and encoded. The first step that
 * fails ends the chain with its error. Edges are computed in 64 bits, because a signed 32-bit
 * position plus an unsigned 32-bit size can exceed either type.
 */
#include "capture/window_capture.h"

#include <algorithm>
#include <limits>

#include "capture/png_encoder.h"

namespace tansel::capture {

namespace {

// A start of 2,147,483,000 and a half of 1,000 give 2,147,483,647. No lower bound is needed, as
// `half` cannot be negative.
std::int32_t add_stopping_at_max(std::int32_t start, std::uint32_t half) {
  const std::int64_t sum = std::int64_t{start} + std::int64_t{half};
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

bool fits_in_32_bits(std::int64_t value) {
  return value <= std::int64_t{std::numeric_limits<std::uint32_t>::max()};
}

}  // namespace

ScreenPoint window_centre(const ScreenRect& window) {
  return {add_stopping_at_max(window.x, window.width / 2),
          add_stopping_at_max(window.y, window.height / 2)};
}

std::optional<Crop> window_crop_in_monitor(const ScreenRect& window, const ScreenRect& monitor) {
  // A window at x = -100 and 800 wide, on a monitor at 0 and 1920 wide, runs from left 0 to right
  // 700, so the crop is 700 wide.
  const std::int64_t left = std::max<std::int64_t>(window.x, monitor.x);
  const std::int64_t right =
      std::min(std::int64_t{window.x} + window.width, std::int64_t{monitor.x} + monitor.width);
  const std::int64_t top = std::max<std::int64_t>(window.y, monitor.y);
  const std::int64_t bottom =
      std::min(std::int64_t{window.y} + window.height, std::int64_t{monitor.y} + monitor.height);
  if (right <= left || bottom <= top) return std::nullopt;
  if (!fits_in_32_bits(right - left) || !fits_in_32_bits(bottom - top)) return std::nullopt;
  // `left` and `top` are never before the monitor's corner, so the differences are not negative
  // and the casts keep their value.
  return Crop{static_cast<std::uint32_t>(left - monitor.x),
              static_cast<std::uint32_t>(top - monitor.y), static_cast<std::uint32_t>(right - left),
              static_cast<std::uint32_t>(bottom - top)};
}

Result<std::vector<std::uint8_t>> capture_window_image(const std::optional<ScreenRect>& window,
                                                       ScreenFacility& screen) {
  if (!window) return fail(AppError::capture("the window's place is unknown"));
  auto monitor = screen.monitor_containing(window_centre(*window));
  if (!monitor) return fail(monitor.error());
  const auto crop = window_crop_in_monitor(*window, *monitor);
  // A monitor found by the centre does not guarantee an overlap: a window of zero width or height
  // has a centre but no crop.
  if (!crop) return fail(AppError::capture("the window is not on a screen"));
  auto image = screen.capture_region(*monitor, *crop);
  if (!image) return fail(image.error());
  return encode_png(*image);
}

AppError capture_stopped(const std::string& what) {
  return AppError::capture("the capture stopped: " + what);
}

}  // namespace tansel::capture
