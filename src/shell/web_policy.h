// Who may call commands, where the window may go, and the page's content security policy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tansel::shell {

inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kAppScheme = "app";

// The page may run its own scripts and compile WebAssembly (the CRDT engine), load its own
// files, and nothing else: no inline or evaluated script, no frames, no foreign connections.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; media-src 'self' blob:; "
    "connect-src 'self'; worker-src 'self'; object-src 'none'; frame-src 'none'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// The page's policy when it may also post to one web address (the feedback endpoint): only that
// address's origin joins connect-src; anything but an http(s) address adds nothing.
std::string content_security_policy(std::string_view connect_address);

// True for "app://localhost" itself and any address below "app://localhost/".
bool is_app_address(std::string_view uri);

// A call is accepted only from the application's page while the window shows one of its pages.
// The web view names a foreign caller in the Origin header (it always sends one across origins
// and for every cross-origin POST); a same-origin call carries no Origin but its Referer.
bool may_call_commands(std::optional<std::string_view> origin_header,
                       std::optional<std::string_view> referer_header, std::string_view page_uri);

enum class Navigation { Allow, OpenInBrowser, Refuse };

// The application's pages load in the window; a web link the writer follows (a user gesture),
// in place or as a new window, opens in the system browser; everything else is refused.
Navigation decide_navigation(std::string_view uri, bool new_window, bool user_gesture);

}  // namespace tansel::shell
