// The user's known folders, as the desktop names them.
#pragma once

#include <filesystem>
#include <optional>

namespace tansel::platform {

// The Documents folder of the XDG user directories, when the desktop names one.
std::optional<std::filesystem::path> documents_folder();

// The user's home folder ($HOME, else the password database).
std::optional<std::filesystem::path> profile_folder();

// The per-user application data root: $XDG_DATA_HOME when it is absolute, else
// <profile>/.local/share.
std::optional<std::filesystem::path> user_data_folder();

}  // namespace tansel::platform
