// What the window shell puts into its page, and how it speaks to the page.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tansel::shell {

// The event the shell sends when the window is asked to close.
inline constexpr std::string_view kCloseRequestedEvent = "window://close-requested";

// Runs before any of the page's own scripts. It defines `window.__tanselShell`, whose presence
// tells the page it runs inside the window, with
//   invoke(name, args?, { headers }?) -> Promise: a JSON object (or nothing) travels as named
//     arguments, an ArrayBuffer or typed array as the raw body; a JSON answer resolves parsed,
//     a raw answer as an ArrayBuffer; a failure rejects with the back end's bare error text.
// A press on an element carrying the attribute data-tansel-drag-region moves the window; a
// double press there maximizes or restores it.
std::string_view page_bridge_script();

// Hands one event to the page: `window.__tanselEvent(name, payload)`, when the page has one.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

}  // namespace tansel::shell
