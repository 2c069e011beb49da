// The drags of files over the web view, seen by the window shell: the page gets the drag's
// progress and, on a drop, the dropped files' paths (the page's own drop gives only their bytes).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::shell {

// The local paths named by a drop's URI list ("file:" URIs of this computer); other URIs are
// passed over.
std::vector<std::string> dropped_paths(const char* const* uris);

// The bytes of a dropped file named by its "file:" URI, when it is one of `dropped` (the last
// drop's paths) and a regular file of at most `most` bytes: the page gets the files a file
// manager drops (WebKitGTK hands it only their addresses) and no other file.
Result<Bytes> read_dropped_file(std::string_view uri, const std::vector<std::string>& dropped,
                                std::uint64_t most);

// Called with "enter", "over", "leave" or "drop", and with the dropped paths for "drop".
using FileDragHandler =
    std::function<void(std::string_view kind, const std::vector<std::string>& paths)>;

// Watches the drags of files over `view` without taking them from it: the web view still hands
// the page its own drag events.
void watch_file_drags(GtkWidget* view, FileDragHandler handler);

}  // namespace tansel::shell
