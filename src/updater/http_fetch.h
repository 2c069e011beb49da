// One HTTPS GET through libcurl, certificates checked, the answer kept in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_error.h"

namespace tansel::updater {

struct FetchLimits {
  std::size_t max_bytes = 0;
  // Plain HTTP as well as HTTPS: only for a test's server on the loopback interface.
  bool allow_plain_http = false;
};

// The body of a 2xx answer; any other status, a network failure, a body over the limit or a
// protocol other than HTTPS (redirects included) fails.
Result<std::vector<std::uint8_t>> fetch(const std::string& url, const FetchLimits& limits);

}  // namespace tansel::updater
