/*
 * Makes UUID text from a keyed hash and checks the form of ids that are handed in. Each thread
 * draws its own pair of SipHash keys from the system's random source once, while the counter is
 * shared by all threads. new_id() takes two hashes, one for each half of its 16 bytes.
 */
#include "core/ids.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/siphash.h"
#include "platform/random.h"

namespace tansel {
namespace {

// Relaxed order is enough: each fetch_add still returns a different number, and no other data is
// published through the counter.
std::atomic<std::uint64_t> id_counter{0};

struct ThreadKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  // Runs on a thread's first call of next_hash().
  ThreadKeys() {
    std::array<std::uint8_t, 16> seed{};
    if (auto filled = platform::fill_random(seed); !filled) {
      // Ids must never repeat; without a random source there is no safe way on.
      std::fprintf(stderr, "ids: the system's random source failed: %s\n",
                   filled.error().display().c_str());
      std::abort();
    }
    // Each byte is widened before the shift, because shifting a promoted int by 32 or more is
    // undefined.
    for (int i = 0; i < 8; ++i) {
      k0 |= std::uint64_t{seed[i]} << (8 * i);
      k1 |= std::uint64_t{seed[8 + i]} << (8 * i);
    }
  }
};

void put_le(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t next_hash() {
  thread_local ThreadKeys keys;
  const std::uint64_t k0 = keys.k0;
  // The key moves on after every hash, so the two halves of one id differ in key as well as in
  // count, even when the clock has not ticked between them.
  ++keys.k0;
  const std::uint64_t count = id_counter.fetch_add(1, std::memory_order_relaxed);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // The clock is a 128-bit little-endian number; 64 bits hold it until the year 2554.
  std::array<std::uint8_t, 24> message{};
  put_le(message.data(), count);
  // A clock set before 1970 counts as 0; the key and the counter still change from call to call.
  put_le(message.data() + 8, nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0);
  return siphash(kSipHash13, k0, keys.k1, message);
}

// The id follows the text directly, so the text must bring its own trailing space.
Result<void> check_with_text(std::string_view id, std::string_view text) {
  if (is_safe_id(id)) return {};
  return fail(AppError::bad_request(std::string(text) + std::string(id)));
}

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::string new_id() {
  std::array<std::uint8_t, 16> bytes{};
  put_le(bytes.data(), next_hash());
  put_le(bytes.data() + 8, next_hash());
  // Sets the version and variant bits of a version-4 UUID: 0xAB in byte 6 becomes 0x4B, and 0xFF
  // in byte 8 becomes 0xBF. The other 122 bits stay as hashed.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  const std::string hex = hex_lower(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

// The ranges are spelled out so that the locale has no say. Dots and slashes fail, so an id such
// as "../x" is refused at its first character.
bool is_safe_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdLength) return false;
  for (const char c : id) {
    const bool ok =
        c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

Result<void> check_id(std::string_view id) {
  return check_with_text(id, "invalid book id ");
}

Result<void> check_plain_id(std::string_view id) {
  return check_with_text(id, "invalid id ");
}

}  // namespace tansel
