/*
 * Turns the JSON of a release description into a Release for this platform. Nesting is checked
 * before parsing, then the required members are looked up one after another, and the first one
 * missing ends the reading with an error. The values are copied out of the document, and the
 * signature is unwrapped from base64 but not verified here.
 */
#include "updater/release.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "core/json_depth.h"

namespace tansel::updater {

namespace {

AppError bad_release(std::string_view why) {
  return AppError::json(std::string("the release description ") + std::string(why));
}

// Null for an absent member and for one that is not a string. The pointer leads into the JSON
// value and is valid only while that lives.
const std::string* text_member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::string> decoded(const std::string& base64) {
  std::string out(base64.size(), '\0');
  std::size_t length = 0;
  // Line breaks inside the base64 are skipped; any other foreign character makes it fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), base64.data(),
                        base64.size(), "\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace

Result<Release> read_release(std::string_view text) {
  if (const auto complaint = json_nesting_complaint(text)) return fail(bad_release(*complaint));
  // With exceptions off, malformed text gives a discarded value, which is no object and fails the
  // next check.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return fail(bad_release("is not a JSON object"));
  const auto* version = text_member(json, "version");
  if (version == nullptr || version->empty()) return fail(bad_release("has no version"));
  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) {
    return fail(bad_release("has no platforms"));
  }
  const auto package = platforms->find(std::string(kPlatform));
  if (package == platforms->end() || !package->is_object()) {
    return fail(bad_release("has no package for " + std::string(kPlatform)));
  }
  const auto* url = text_member(*package, "url");
  const auto* signature = text_member(*package, "signature");
  // An empty signature passes here and decodes to empty text, which verify_signature refuses for
  // having too few lines.
  if (url == nullptr || url->empty() || signature == nullptr) {
    return fail(bad_release("has no url or signature for its package"));
  }
  auto signature_text = decoded(*signature);
  if (!signature_text) return fail(bad_release("has a signature that is not base64"));
  Release release;
  release.version = *version;
  // Notes of another type count as absent.
  if (const auto* notes = text_member(json, "notes")) release.notes = *notes;
  if (const auto* date = text_member(json, "pub_date")) release.date = *date;
  release.url = *url;
  release.signature = std::move(*signature_text);
  return release;
}

}  // namespace tansel::updater
