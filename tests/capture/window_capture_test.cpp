/*
 * Tests how a window becomes a picture: its centre picks one monitor, the window is cropped to
 * that monitor, and the region comes back as a PNG. The two geometry functions are checked alone
 * with tables of cases that reach the ends of the 32-bit range. The whole path through
 * capture_window_image then runs against FakeScreen, which answers the monitor lookup, records the
 * regions asked for and can be told to fail.
 */
#include "capture/window_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <limits>
#include <map>
#include <string>

namespace tansel::capture {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();

TEST(WindowCapture, CentreStopsAtTheLargestCoordinate) {
  // The centre is the corner plus half the size, halves rounded down: -100 + 801 / 2 = 300. In the
  // third case kMax - 10 + 50 would pass the range, so the answer stays at kMax; in the last kMin
  // + kHuge / 2 is -1 and fits.
  const struct {
    ScreenRect window;
    ScreenPoint centre;
  } cases[] = {
      {{0, 0, 800, 600}, {400, 300}},
      {{-100, 50, 801, 601}, {300, 350}},
      {{kMax - 10, kMax, 100, 3}, {kMax, kMax}},
      {{kMin, kMin, kHuge, kHuge},
       {kMin + static_cast<std::int32_t>(kHuge / 2), kMin + static_cast<std::int32_t>(kHuge / 2)}},
  };
  for (const auto& c : cases) EXPECT_EQ(window_centre(c.window), c.centre);
}

TEST(WindowCapture, CropIsTheWindowsPartOnTheMonitor) {
  const ScreenRect right{1920, 0, 1280, 1024};
  // Crops count from the monitor's own corner. The spanning window covers 1500 to 2500 and the
  // monitor starts at 1920, so x is 0 and the width 2500 - 1920 = 580. Right edges are exclusive:
  // a window starting at 1920 has no column on a monitor 1920 wide and gives no crop, not an empty
  // one.
  const struct {
    const char* name;
    ScreenRect window;
    ScreenRect monitor;
    std::optional<Crop> crop;
  } cases[] = {
      {"wholly inside", {100, 80, 800, 600}, {0, 0, 1920, 1080}, Crop{100, 80, 800, 600}},
      {"100 px over the left edge", {-100, 0, 800, 600}, {0, 0, 1920, 1080}, Crop{0, 0, 700, 600}},
      {"spanning, the right part", {1500, 100, 1000, 500}, right, Crop{0, 100, 580, 500}},
      {"below the monitor", {0, 2000, 100, 100}, {0, 0, 1920, 1080}, std::nullopt},
      {"touching edges only", {1920, 0, 10, 10}, {0, 0, 1920, 1080}, std::nullopt},
      {"zero width", {10, 10, 0, 100}, {0, 0, 1920, 1080}, std::nullopt},
      {"far corner, no overflow",
       {kMax - 5, kMax - 5, kHuge, kHuge},
       {kMax - 10, kMax - 10, 20, 20},
       Crop{5, 5, 15, 15}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(window_crop_in_monitor(c.window, c.monitor), c.crop) << c.name;
}

// Monitors by rectangle; the picture of a region is filled with the monitor's index.
class FakeScreen final : public ScreenFacility {
 public:
  std::vector<ScreenRect> monitors;
  // When set, capture_region fails with this text and records nothing.
  std::optional<std::string> region_failure;
  std::vector<std::pair<ScreenRect, Crop>> captured;

  Result<ScreenRect> monitor_containing(ScreenPoint point) override {
    for (const ScreenRect& m : monitors) {
      // The sums are made in 64 bits so that a monitor near the end of the range does not wrap.
      // The far edges are exclusive, so adjoining monitors share no point.
      if (point.x >= m.x && point.y >= m.y && point.x < std::int64_t{m.x} + m.width &&
          point.y < std::int64_t{m.y} + m.height) {
        return m;
      }
    }
    return fail(AppError::capture("no monitor there"));
  }
  Result<RgbaImage> capture_region(const ScreenRect& monitor, const Crop& crop) override {
    if (region_failure) return fail(AppError::capture(*region_failure));
    captured.emplace_back(monitor, crop);
    return RgbaImage{crop.width, crop.height,
                     std::vector<std::uint8_t>(std::size_t{crop.width} * crop.height * 4, 200)};
  }
};

// Reads the PNG's header for the size and leaves the pixels undecoded, so png_image_free has to
// release what the read began.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()), 0);
  const std::pair size{image.width, image.height};
  png_image_free(&image);
  return size;
}

TEST(WindowCapture, TakesOnlyTheMonitorHoldingTheCentre) {
  FakeScreen screen;
  screen.monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  // Centre at 2000: the right monitor; moved to centre 1800: the left one.
  auto right = capture_window_image(ScreenRect{1500, 100, 1000, 500}, screen);
  ASSERT_TRUE(right) << right.error().display();
  EXPECT_EQ(png_size(*right), std::pair(580u, 500u));
  auto left = capture_window_image(ScreenRect{1300, 100, 1000, 500}, screen);
  ASSERT_TRUE(left) << left.error().display();
  EXPECT_EQ(png_size(*left), std::pair(620u, 500u));
  // Two calls, two regions: neither call read both monitors for a window that spans them.
  ASSERT_EQ(screen.captured.size(), 2u);
  EXPECT_EQ(screen.captured[0].first, screen.monitors[1]);
  EXPECT_EQ(screen.captured[1].first, screen.monitors[0]);
}

TEST(WindowCapture, FailuresAreCaptureErrorsWithTheirTexts) {
  FakeScreen screen;
  screen.monitors = {{0, 0, 1920, 1080}};
  // The zero-width window has its centre at (10, 60), on the monitor, so the lookup succeeds and
  // the empty crop is what fails.
  const struct {
    const char* name;
    std::optional<ScreenRect> window;
    std::optional<std::string> region_failure;
    const char* text;
  } cases[] = {
      {"no place", std::nullopt, std::nullopt, "capture: the window's place is unknown"},
      {"minimised far away", ScreenRect{-32000, -32000, 160, 28}, std::nullopt,
       "capture: no monitor there"},
      {"zero width on the monitor", ScreenRect{10, 10, 0, 100}, std::nullopt,
       "capture: the window is not on a screen"},
      {"the screen cannot be read", ScreenRect{10, 10, 100, 100}, "the screen is gone",
       "capture: the screen is gone"},
  };
  for (const auto& c : cases) {
    screen.region_failure = c.region_failure;
    auto png = capture_window_image(c.window, screen);
    ASSERT_FALSE(png) << c.name;
    EXPECT_EQ(png.error().kind(), AppError::Kind::Capture) << c.name;
    EXPECT_EQ(png.error().display(), c.text) << c.name;
  }
  EXPECT_EQ(capture_stopped("cancelled").display(), "capture: the capture stopped: cancelled");
}

}  // namespace
}  // namespace tansel::capture
