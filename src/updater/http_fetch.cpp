/*
 * Runs one blocking libcurl transfer per call and gathers the body in a Sink on the caller's
 * stack. The write callback appends each piece or stops the transfer at the size limit. Afterwards
 * the size flag, the libcurl code and the HTTP status are checked in that order, and the body is
 * returned when all three hold.
 */
#include "updater/http_fetch.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

namespace tansel::updater {

namespace {

constexpr long kConnectSeconds = 20;
// A transfer slower than one byte a second for a minute is given up.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

struct Sink {
  std::vector<std::uint8_t> bytes;
  std::size_t max_bytes = 0;
  bool too_large = false;
};

// Returning fewer bytes than offered makes libcurl stop with a write error. A body of exactly the
// limit passes: with a limit of 10 and 8 bytes held, 2 more are kept and 3 are refused.
std::size_t take(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t length = size * count;
  if (sink.bytes.size() + length > sink.max_bytes) {
    sink.too_large = true;
    return 0;  // ends the transfer
  }
  sink.bytes.insert(sink.bytes.end(), data, data + length);
  return length;
}

// curl_global_init is not thread-safe in every libcurl, so concurrent fetches share one guarded
// call.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

Result<std::vector<std::uint8_t>> fetch(const std::string& url, const FetchLimits& limits) {
  global_init_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return fail(AppError::io("the network library did not start"));
  Sink sink;
  sink.max_bytes = limits.max_bytes;
  const char* protocols = limits.allow_plain_http ? "http,https" : "https";
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects have a list of their own; without it an https address could lead on to plain http.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  // Fetches may run on background threads, where libcurl must not use signals for its timeouts.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Tansel updater");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &take);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(e);
  // Checked before the code, which would report just a write error.
  if (sink.too_large) {
    return fail(AppError::io(fmt::format("{} is larger than {} bytes", url, limits.max_bytes)));
  }
  if (code != CURLE_OK) {
    return fail(AppError::io(fmt::format("{}: {}", url, curl_easy_strerror(code))));
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A 404 also completes with CURLE_OK, so the status needs its own check.
  if (status < 200 || status >= 300) {
    return fail(AppError::io(fmt::format("{} answered {}", url, status)));
  }
  return std::move(sink.bytes);
}

}  // namespace tansel::updater
