// Places on the virtual desktop, in physical pixels.
#pragma once

#include <cstdint>

#include "core/screen_rect.h"

namespace tansel::capture {

using core::ScreenRect;

// The part of a window that lies on a monitor, relative to the monitor's top-left corner.
struct Crop {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const Crop&) const = default;
};

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const ScreenPoint&) const = default;
};

}  // namespace tansel::capture
