// Release versions and their order, by the precedence rules of semantic versioning.
#pragma once

#include <string_view>

namespace tansel::updater {

// True when `a` is a newer release than `b`. A leading "v" and a build mark ("+...") are
// ignored; a missing core number counts as 0; a pre-release is older than its release.
bool is_newer_version(std::string_view a, std::string_view b);

}  // namespace tansel::updater
