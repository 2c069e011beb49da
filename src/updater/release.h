// The release description that the update endpoint answers (latest.json).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace tansel::updater {

// The platform key of this build's packages in the description.
inline constexpr std::string_view kPlatform = "linux-x86_64";

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::string date;  // as the description gives it, empty when absent
  std::string url;   // the package of this platform
  // The package's minisign signature file, its text (the description carries its base64).
  std::string signature;
};

// {"version", "notes"?, "pub_date"?, "platforms": {"<platform>": {"url", "signature"}}}; fails
// when the text is not such an object or names no package for this platform.
Result<Release> read_release(std::string_view text);

}  // namespace tansel::updater
