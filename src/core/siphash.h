// SipHash with a chosen number of compression and finalisation rounds, 64-bit output.
#pragma once

#include <cstdint>
#include <span>

namespace tansel {

struct SipRounds {
  unsigned compression;
  unsigned finalisation;
};

inline constexpr SipRounds kSipHash13{1, 3};
inline constexpr SipRounds kSipHash24{2, 4};

std::uint64_t siphash(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::uint8_t> message);

}  // namespace tansel
