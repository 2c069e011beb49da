// Opening a web address in the user's browser.
#pragma once

#include <string>

#include "core/app_error.h"

namespace tansel::platform {

// Starts `xdg-open <url>` (an argument list, no shell) and does not wait for it.
Result<void> open_in_browser(const std::string& url);

}  // namespace tansel::platform
