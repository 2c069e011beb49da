// The operating system's source of random bytes.
#pragma once

#include <cstdint>
#include <span>

#include "core/app_error.h"

namespace tansel::platform {

// Fills `out` with bytes from the system's random source; blocks only until the source is
// seeded at boot.
Result<void> fill_random(std::span<std::uint8_t> out);

}  // namespace tansel::platform
