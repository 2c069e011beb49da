/*
 * Decodes minisign key and signature files and checks a package against them with libsodium. The
 * files are split into lines and their base64 lines decoded into blobs of fixed layout, whose
 * length is checked before bytes are taken at fixed offsets. Verification compares the key ids,
 * then checks the signature over the package or its digest, and last the second signature, which
 * covers the first one and the trusted comment. The first step that fails ends it.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tansel::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: what follows it on the line is exactly the signed
// comment.
constexpr std::string_view kTrusted = "trusted comment: ";
// Two bytes of algorithm, eight of key id, then the key: 42 bytes, with the id at offset 2 and the
// key at offset 10.
constexpr std::size_t kKeyBlob = 2 + 8 + 32;
constexpr std::size_t kSignatureBlob = 2 + 8 + 64;

AppError bad_signature(std::string_view why) {
  return AppError::io(std::string("the signature ") + std::string(why));
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // An empty buffer has no address to hand to the decoder.
  if (text.empty()) return std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  // Four characters give at most three bytes, so a buffer as long as the text is enough. No
  // characters are ignored and no end pointer is passed, so a stray space or line break makes the
  // whole decoding fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The file's lines without their line ends (LF or CR LF).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the text, which must outlive them. A final line break opens no empty last
  // line, but an empty line in the middle is kept.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool sodium_ready() {
  // sodium_init gives 0 the first time and 1 when already initialised; a negative result is the
  // failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<PublicKey> read_public_key(std::string_view encoded_key_file) {
  const auto file = from_base64(encoded_key_file);
  if (!file) return fail(AppError::io("the public key is not base64"));
  const auto lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    return fail(AppError::io("the public key is not a minisign key file"));
  }
  const auto blob = from_base64(lines[1]);
  if (!blob || blob->size() != kKeyBlob || (*blob)[0] != 'E' || (*blob)[1] != 'd') {
    return fail(AppError::io("the public key is not an Ed25519 minisign key"));
  }
  PublicKey key;
  std::copy_n(blob->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(blob->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<void> verify_signature(const PublicKey& key, std::string_view signature_file,
                              std::span<const std::uint8_t> bytes) {
  if (!sodium_ready()) return fail(bad_signature("cannot be checked: no cryptography"));
  const auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail(bad_signature("is not a minisign signature"));
  }
  const auto blob = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The lengths come first because the reads at offsets 0, 2 and 10 below rely on them.
  if (!blob || blob->size() != kSignatureBlob || !global || global->size() != crypto_sign_BYTES) {
    return fail(bad_signature("is not a minisign signature"));
  }
  const bool legacy = (*blob)[0] == 'E' && (*blob)[1] == 'd';
  const bool prehashed = (*blob)[0] == 'E' && (*blob)[1] == 'D';
  if (!legacy && !prehashed) return fail(bad_signature("uses an unknown algorithm"));
  if (!std::equal(key.key_id.begin(), key.key_id.end(), blob->begin() + 2)) {
    return fail(bad_signature("was made with another key"));
  }
  const std::uint8_t* signature = blob->data() + 10;

  // Declared outside the branch because message may point into it until the signature is checked.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = bytes;
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(signature, message.data(), message.size(), key.key.data()) != 0) {
    return fail(bad_signature("does not match the package"));
  }

  // The trusted comment is signed together with the signature itself.
  const auto comment = lines[2].substr(kTrusted.size());
  // The 64 signature bytes are followed by the comment without its prefix: "trusted comment:
  // timestamp:1" gives 64 + 11 = 75 bytes.
  std::vector<std::uint8_t> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0) {
    return fail(bad_signature("of the trusted comment does not hold"));
  }
  return {};
}

}  // namespace tansel::updater
