/*
 * Fills a buffer from getrandom, looping because a call may return fewer bytes than asked or be
 * interrupted; an empty buffer succeeds at once.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace tansel::platform {

Result<void> fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(AppError::io_errno(errno));
    }
    done += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace tansel::platform
