// How much of a manuscript is ever read.
#pragma once

#include <cstdint>

namespace tansel::imports {

// The largest input examined; exactly this many bytes are still read.
inline constexpr std::uint64_t kMaxInputBytes = 209'715'200;
// The part of `[Content_Types].xml` or `mimetype` looked at to recognise a package.
inline constexpr std::uint64_t kRecognitionBytes = 262'144;
// One kept entry of a package, and all of them together, uncompressed.
inline constexpr std::uint64_t kMaxPartBytes = 67'108'864;
inline constexpr std::uint64_t kMaxPartsBytes = 134'217'728;

}  // namespace tansel::imports
