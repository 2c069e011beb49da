/*
 * Runs the capture path against a real X server: a private Xvfb whose one screen is divided into
 * two RandR monitors of different colours. The fixture starts the server, opens a control
 * connection and paints; the tests then capture through X11Screen, which finds the server through
 * DISPLAY. The middle pixel's colour shows which monitor was read, and the picture's width shows
 * the crop.
 */
#include "capture/x11_screen.h"

#include <gtest/gtest.h>
#include <png.h>

// After GoogleTest: Xlib's macros (None, Bool) would rename its identifiers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/window_capture.h"
#include "xvfb_server.h"

namespace tansel::capture {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Splits the screen into a left monitor 1920 wide and a right one 1280 wide, and paints the
// left one red and the right one blue on the root window.
void two_painted_monitors(Display* display) {
  const Window root = DefaultRootWindow(display);
  const struct {
    const char* name;
    int x;
    int width;
    unsigned long colour;
  } halves[] = {{"LEFT", 0, 1920, 0xff0000}, {"RIGHT", 1920, 1280, 0x0000ff}};
  for (const auto& half : halves) {
    XRRMonitorInfo monitor{};
    monitor.name = XInternAtom(display, half.name, False);
    monitor.x = half.x;
    monitor.y = 0;
    monitor.width = half.width;
    monitor.height = 1080;
    monitor.mwidth = half.width / 4;
    monitor.mheight = 270;
    XRRSetMonitor(display, root, &monitor);
    const GC gc = XCreateGC(display, root, 0, nullptr);
    XSetForeground(display, gc, half.colour);
    XFillRectangle(display, root, gc, half.x, 0, static_cast<unsigned>(half.width), 1080);
    XFreeGC(display, gc);
  }
  // Xlib queues requests. Waiting here until the server has handled them means that the test's
  // X11Screen, which does not share this connection, finds the monitors and colours in place.
  XSync(display, False);
}

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A bad header gives a zero size and no pixels; a later failure keeps the size but drops the
// pixels, so callers must check pixels before indexing.
DecodedPng decode(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DecodedPng decoded;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return decoded;
  image.format = PNG_FORMAT_RGBA;
  decoded.width = image.width;
  decoded.height = image.height;
  decoded.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) == 0) {
    decoded.pixels.clear();
  }
  return decoded;
}

class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.started()) << "Xvfb did not start";
    control_.reset(XOpenDisplay(xvfb_.display().c_str()));
    ASSERT_TRUE(control_);
    two_painted_monitors(control_.get());
  }

  // Declared before control_ and so destroyed after it: the connection closes while the server
  // still runs.
  XvfbServer xvfb_{"3200x1080x24"};
  DisplayPtr control_;
};

TEST_F(X11ScreenTest, CapturesTheWindowsPartOnTheMonitorHoldingItsCentre) {
  X11Screen screen;
  // The widths follow from the monitors' border at 1920: 2500 - 1920 = 580 on the right, 1920 -
  // 1300 = 620 on the left. The window at -100 loses 100 columns and keeps 700.
  const struct {
    const char* name;
    ScreenRect window;
    std::uint32_t width;
    std::uint8_t red;
    std::uint8_t blue;
  } cases[] = {
      {"wholly on the left", {100, 100, 800, 600}, 800, 255, 0},
      {"over the left edge", {-100, 100, 800, 600}, 700, 255, 0},
      {"spanning, centre on the right", {1500, 100, 1000, 600}, 580, 0, 255},
      {"spanning, centre on the left", {1300, 100, 1000, 600}, 620, 255, 0},
  };
  for (const auto& c : cases) {
    auto png = capture_window_image(c.window, screen);
    ASSERT_TRUE(png) << c.name << ": " << png.error().display();
    const DecodedPng picture = decode(*png);
    EXPECT_EQ(picture.width, c.width) << c.name;
    EXPECT_EQ(picture.height, 600u) << c.name;
    ASSERT_FALSE(picture.pixels.empty()) << c.name;
    // Offset of the middle pixel, at four bytes a pixel in the order red, green, blue, alpha; for
    // 800 by 600 it is (300 * 800 + 400) * 4 = 961600.
    const std::size_t middle =
        (std::size_t{picture.height / 2} * picture.width + picture.width / 2) * 4;
    EXPECT_EQ(picture.pixels[middle], c.red) << c.name;
    EXPECT_EQ(picture.pixels[middle + 2], c.blue) << c.name;
    EXPECT_EQ(picture.pixels[middle + 3], 255) << c.name;
  }
}

TEST_F(X11ScreenTest, AWindowOffEveryMonitorFailsWithTheScreensText) {
  X11Screen screen;
  auto png = capture_window_image(ScreenRect{-32000, -32000, 160, 28}, screen);
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error().display(), "capture: no monitor contains the point (-31920, -31986)");
}

TEST(X11ScreenWithoutDisplay, EveryQueryFails) {
  // Stands before the screen so that DISPLAY already names a display without a server when the
  // screen connects.
  const ScopedDisplay none(":99999");
  X11Screen screen;
  auto png = capture_window_image(ScreenRect{0, 0, 100, 100}, screen);
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error().display(), "capture: no X display can be opened");
}

}  // namespace
}  // namespace tansel::capture
