// The image on the system clipboard, for a paste: WebKitGTK hands the page's paste event nothing
// when the clipboard holds an image, so the page asks the window shell for it.
#pragma once

#include <functional>

#include "core/atomic_file.h"

namespace tansel::shell {

// Receives the clipboard image as PNG bytes, or nothing when the clipboard holds no image.
using ClipboardImageReceiver = std::function<void(Bytes)>;

// Asks the clipboard for its image without blocking the main loop; `receive` runs on the main loop
// exactly once. A PNG offered as such is handed over byte for byte; another image format that GTK
// can read is encoded as PNG.
void read_clipboard_image(ClipboardImageReceiver receive);

}  // namespace tansel::shell
