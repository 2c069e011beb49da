// A rectangle of the virtual desktop, in physical pixels (every monitor has a position there):
// a window's outer frame or a monitor's screen mode.
#pragma once

#include <cstdint>

namespace tansel::core {

struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const ScreenRect&) const = default;
};

}  // namespace tansel::core
