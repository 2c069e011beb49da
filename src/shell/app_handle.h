// What commands, the library watcher and the exit handler may ask of the running application.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/screen_rect.h"
#include "shell/state_registry.h"

namespace tansel::shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual StateRegistry& states() = 0;
  // Sends an event to the page of every window. Callable from any thread.
  virtual void emit(const std::string& event, nlohmann::json payload) = 0;
  // The same with the payload already written as compact JSON, so that its members reach the
  // page in the order the sender wrote them.
  virtual void emit_json_text(const std::string& event, const std::string& payload) {
    emit(event, nlohmann::json::parse(payload));
  }
  // The window's outer position (its frame's top-left corner) and outer size, asked of the main
  // loop and waited for: none when there is no window or it cannot say. Never call it on the
  // main loop.
  virtual std::optional<core::ScreenRect> window_place() { return std::nullopt; }
};

}  // namespace tansel::shell
