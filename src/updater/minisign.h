// Signatures of update packages in the minisign format: an Ed25519 signature of the package
// (or of its BLAKE2b-512 digest), tied to a key id, with a signed trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/app_error.h"

namespace tansel::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// The key as the configuration holds it: the base64 of a whole two-line public-key file.
Result<PublicKey> read_public_key(std::string_view encoded_key_file);

// Checks the signature file's text (the four lines minisign writes) against the bytes; fails
// unless the key id is the key's, the signature holds and the trusted comment's signature holds.
Result<void> verify_signature(const PublicKey& key, std::string_view signature_file,
                              std::span<const std::uint8_t> bytes);

}  // namespace tansel::updater
