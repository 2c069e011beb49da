// PNG files of RGBA pictures, in memory, with the encoder's default settings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/app_error.h"

namespace tansel::capture {

struct RgbaImage;

// Fails as `Capture` with the encoder's text.
Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);

}  // namespace tansel::capture
