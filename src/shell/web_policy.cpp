/*
 * Decides by comparing address text alone, without keeping state. The checks for the application's
 * own address and for a web address are the base: the policy, the command check and the navigation
 * choice are built on them, and what neither recognises adds nothing or is refused.
 */
#include "shell/web_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tansel::shell {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool is_web_address(std::string_view uri) {
  return starts_with_ignoring_case(uri, "https://") || starts_with_ignoring_case(uri, "http://");
}

// "scheme://authority" of a web address, without its path, query or fragment.
std::string_view origin_of(std::string_view address) {
  // The address must already have passed is_web_address: without "://", npos + 3 would wrap round
  // to 2.
  const auto authority = address.find("://") + 3;
  const auto end = address.find_first_of("/?#", authority);
  return address.substr(0, end);
}

}  // namespace

std::string content_security_policy(std::string_view connect_address) {
  std::string policy(kContentSecurityPolicy);
  if (!is_web_address(connect_address)) return policy;
  const std::string_view origin = origin_of(connect_address);
  // These characters could end the source or the directive, so the address could write policy of
  // its own.
  if (origin.find_first_of(" ;,'\"") != std::string_view::npos) return policy;
  constexpr std::string_view kConnect = "connect-src 'self'";
  policy.insert(policy.find(kConnect) + kConnect.size(), " " + std::string(origin));
  return policy;
}

bool is_app_address(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  const auto rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/';
}

bool may_call_commands(std::optional<std::string_view> origin_header,
                       std::optional<std::string_view> referer_header, std::string_view page_uri) {
  if (!is_app_address(page_uri)) return false;
  // When an Origin is present it decides alone; a fitting Referer cannot make up for a foreign
  // one.
  if (origin_header) return *origin_header == kAppOrigin;
  return referer_header && referer_header->starts_with(std::string(kAppOrigin) + "/");
}

Navigation decide_navigation(std::string_view uri, bool new_window, bool user_gesture) {
  if (!new_window && is_app_address(uri)) return Navigation::Allow;
  if (user_gesture && is_web_address(uri)) return Navigation::OpenInBrowser;
  return Navigation::Refuse;
}

}  // namespace tansel::shell
