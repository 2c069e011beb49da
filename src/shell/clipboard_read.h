// The system clipboard as the program that owns it offers it: WebKitGTK hands the page's paste
// event its own rewriting of the clipboard's HTML, nothing of an image, and no type for a text
// offered only as UTF8_STRING or STRING, so the page asks the window shell for the bytes.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/atomic_file.h"

namespace tansel::shell {

// A clipboard's HTML as text: UTF-16 with its byte order mark (as browsers offer it) or UTF-8;
// what is not valid is replaced, a stray NUL at the end is dropped.
std::string clipboard_html_text(std::span<const std::uint8_t> bytes);

// The image type whose signature the bytes start with, among those a paste takes, or nothing.
std::optional<std::string_view> image_signature(std::span<const std::uint8_t> bytes);

// Each runs `receive` on the main loop exactly once, without blocking it, and answers nothing (an
// empty text or no bytes) when the clipboard does not offer that kind in its TARGETS.
using TextReceiver = std::function<void(std::string)>;
using BytesReceiver = std::function<void(Bytes)>;

// The offered `text/html` as the source program wrote it.
void read_clipboard_html(TextReceiver receive);
// The offered text, whatever its text target (UTF8_STRING, STRING, text/plain;charset=utf-8...).
void read_clipboard_text(TextReceiver receive);
// The first offered image of PNG, JPEG, GIF and BMP, byte for byte (a bitmap made PNG), only when
// its bytes are an image of that type: a program that answers every target with its text gives
// no image.
void read_clipboard_image(BytesReceiver receive);

}  // namespace tansel::shell
