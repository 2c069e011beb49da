/*
 * Finds the monitor under a point and copies a rectangle of the root window into 8-bit RGBA. The
 * constructor opens one display connection and asks it for XRandR; both queries test the display
 * before any other X call, so a failed opening comes back as an error from the query, not from
 * construction. Monitor rectangles are in root window coordinates, and capture_region adds the
 * crop to the monitor's corner to find the pixels to read.
 */
#include "capture/x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace tansel::capture {

namespace {

// unique_ptr skips its deleter for a null pointer, so a display that failed to open is never
// passed to XCloseDisplay.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct MonitorsFree {
  void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};
// XDestroyImage frees the pixel data along with the structure, so pixels must be copied out while
// the image is still held.
struct ImageDestroy {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// The right and bottom edges are exclusive: a monitor at x 1920 with width 1920 holds 1920 to
// 3839, and 3840 belongs to its neighbour. The sums are made in 64 bits so that they cannot
// overflow an int.
bool contains(const XRRMonitorInfo& monitor, ScreenPoint point) {
  return std::int64_t{point.x} >= monitor.x && std::int64_t{point.y} >= monitor.y &&
         std::int64_t{point.x} < std::int64_t{monitor.x} + monitor.width &&
         std::int64_t{point.y} < std::int64_t{monitor.y} + monitor.height;
}

// One channel of a pixel by its mask, scaled to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // An empty mask has no lowest set bit: countr_zero would give the full width of the type, and a
  // shift by that much is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  // Wide channels keep their top 8 bits: 1023 in a 10-bit channel becomes 1023 >> 2 = 255.
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  // Narrow channels are stretched so that the largest value reaches 255: in 5 bits, 31 gives 255
  // and 16 gives 4080 / 31 = 131.
  return static_cast<std::uint8_t>((value * 255) / ((1UL << bits) - 1));
}

// The image must be at least width by height. Rows are written top to bottom without padding, and
// alpha is set to 255 because the masks describe colour only.
RgbaImage rgba_of(XImage& image, std::uint32_t width, std::uint32_t height) {
  RgbaImage picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::uint8_t* out = picture.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // XGetPixel hides the image's byte order and bits per pixel, so the masks can be applied to
      // its result directly.
      const unsigned long pixel = XGetPixel(&image, static_cast<int>(x), static_cast<int>(y));
      *out++ = channel(pixel, image.red_mask);
      *out++ = channel(pixel, image.green_mask);
      *out++ = channel(pixel, image.blue_mask);
      *out++ = 255;
    }
  }
  return picture;
}

}  // namespace

struct X11Screen::Connection {
  std::unique_ptr<Display, DisplayCloser> display;
  bool randr = false;
};

X11Screen::X11Screen() : connection_(std::make_unique<Connection>()) {
  connection_->display.reset(XOpenDisplay(nullptr));
  int event_base = 0;
  int error_base = 0;
  // The && keeps the extension query away from a null display and leaves randr false in that case.
  connection_->randr = connection_->display &&
                       XRRQueryExtension(connection_->display.get(), &event_base, &error_base);
}

X11Screen::~X11Screen() = default;

Result<ScreenRect> X11Screen::monitor_containing(ScreenPoint point) {
  if (!connection_->display) return fail(AppError::capture("no X display can be opened"));
  if (!connection_->randr) return fail(AppError::capture("the X display has no XRandR"));
  Display* display = connection_->display.get();
  int count = 0;
  // True asks for active monitors only. A null result skips the loop and ends in the same error as
  // a point outside every monitor.
  std::unique_ptr<XRRMonitorInfo, MonitorsFree> monitors(
      XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
  for (int index = 0; monitors && index < count; ++index) {
    const XRRMonitorInfo& monitor = monitors.get()[index];
    // Where monitors overlap, the first one listed wins. The size test also keeps negative values
    // out of the unsigned casts below.
    if (monitor.width > 0 && monitor.height > 0 && contains(monitor, point)) {
      return ScreenRect{monitor.x, monitor.y, static_cast<std::uint32_t>(monitor.width),
                        static_cast<std::uint32_t>(monitor.height)};
    }
  }
  return fail(AppError::capture("no monitor contains the point (" + std::to_string(point.x) + ", " +
                                std::to_string(point.y) + ")"));
}

Result<RgbaImage> X11Screen::capture_region(const ScreenRect& monitor, const Crop& crop) {
  if (!connection_->display) return fail(AppError::capture("no X display can be opened"));
  Display* display = connection_->display.get();
  // Widened before adding, so the bounds test sees the true sums. With a 3840 wide screen, a
  // monitor at x 1920 and a crop at 100, left is 2020, and a crop width of 1900 ends at 3920 and
  // is refused.
  const std::int64_t left = std::int64_t{monitor.x} + crop.x;
  const std::int64_t top = std::int64_t{monitor.y} + crop.y;
  const int screen = DefaultScreen(display);
  // A region beyond the root window would be an X error, which ends the process under Xlib's
  // default handler: it is refused here instead.
  if (left < 0 || top < 0 || left + crop.width > DisplayWidth(display, screen) ||
      top + crop.height > DisplayHeight(display, screen)) {
    return fail(AppError::capture("the region lies beyond the screen"));
  }
  std::unique_ptr<XImage, ImageDestroy> image(
      XGetImage(display, DefaultRootWindow(display), static_cast<int>(left), static_cast<int>(top),
                crop.width, crop.height, AllPlanes, ZPixmap));
  if (!image) return fail(AppError::capture("the screen cannot be read"));
  return rgba_of(*image, crop.width, crop.height);
}

}  // namespace tansel::capture
