/*
 * Hashes a byte span with SipHash. The two key words seed four lanes, the message is absorbed as
 * little-endian 64-bit words, and the finalising rounds stir the lanes before they are folded into
 * one result.
 */
#include "core/siphash.h"

#include <bit>

namespace tansel {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word, unsigned rounds) {
    v3 ^= word;
    for (unsigned i = 0; i < rounds; ++i) round();
    v0 ^= word;
  }
};

// `count` must not exceed 8, or the shift would reach the width of the word.
std::uint64_t load_le(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

}  // namespace

std::uint64_t siphash(SipRounds rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const std::uint8_t> message) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    s.absorb(load_le(message.data() + at, 8), rounds.compression);
  }
  // A last word is absorbed whatever the length, even for an empty message: the low byte of the
  // size sits above the 0 to 7 left-over bytes. For 20 bytes that is 0x14 on top of bytes 16 to
  // 19.
  const std::uint64_t last = (std::uint64_t{message.size()} << 56) |
                             load_le(message.data() + whole, message.size() - whole);
  s.absorb(last, rounds.compression);
  s.v2 ^= 0xff;
  for (unsigned i = 0; i < rounds.finalisation; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace tansel
