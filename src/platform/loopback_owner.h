// Who listens on a loopback port, so that the token is only ever handed to this user's own
// program.
#pragma once

#include <cstdint>

namespace tansel::platform {

// True when a socket of this user listens on 127.0.0.1:port.
bool loopback_listener_is_ours(std::uint16_t port);

}  // namespace tansel::platform
