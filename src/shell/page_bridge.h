// The script the window shell puts into its page before any of the page's own scripts run:
// `window.__TANSEL__`, the page's one way to call the back end and hear its events.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tansel::shell {

// window.__TANSEL__ = {
//   invoke(name, args?, { headers }?) -> Promise: a JSON object (or nothing) travels as named
//     arguments, an ArrayBuffer or typed array as the raw body; a JSON answer resolves parsed,
//     a raw answer as an ArrayBuffer; a failure rejects with the back end's bare error text.
//   listen(event, handler) -> Promise<id>; handler(payload) for each event of that name.
//   unlisten(id)
// }
// A press on an element carrying the attribute data-tansel-drag-region moves the window; a
// double press there maximizes or restores it.
std::string_view page_bridge_script();

// The script that hands one event to the page's listeners.
std::string event_delivery_script(const std::string& event, const nlohmann::json& payload);

}  // namespace tansel::shell
