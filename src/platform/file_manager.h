// Showing a folder, or a file selected in its folder, in the desktop's file manager. Neither
// waits for the file manager nor fails its caller: a file manager that cannot be started is
// one line on standard error.
#pragma once

#include <filesystem>

namespace tansel::platform {

// Starts `xdg-open` with the folder's absolute path as its one argument.
void open_folder_in_file_manager(const std::filesystem::path& folder);

// Asks the session's file manager to show the file selected (the freedesktop FileManager1
// ShowItems call); when no file manager answers, opens the file's folder instead. Runs on a
// detached thread, since the call may wait for a file manager to start.
void reveal_in_file_manager(const std::filesystem::path& file);

}  // namespace tansel::platform
