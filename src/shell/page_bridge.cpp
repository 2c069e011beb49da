/*
 * Supplies the script text that links page and shell: one script lets the page call commands by
 * POST to /ipc/, the other calls the page's event function.
 */
#include "shell/page_bridge.h"

namespace tansel::shell {

// The view refers to a static literal. The script's first check makes a second run in the same
// page do nothing, so the mouse listener is not added twice.
std::string_view page_bridge_script() {
  return R"js((() => {
  "use strict";
  if (window.__tanselShell) return;

  async function invoke(name, args, options) {
    const headers = new Headers((options && options.headers) || {});
    let body;
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      headers.set("Content-Type", "application/octet-stream");
      body = args;
    } else {
      headers.set("Content-Type", "application/json");
      body = JSON.stringify(args === undefined || args === null ? {} : args);
    }
    const response = await fetch("/ipc/" + encodeURIComponent(name), {
      method: "POST",
      // The shell checks the caller by its Referer; send it whatever the page's own policy.
      referrerPolicy: "same-origin",
      headers,
      body,
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/json")) return JSON.parse(await response.text());
    return await response.arrayBuffer();
  }

  Object.defineProperty(window, "__tanselShell", { value: Object.freeze({ invoke }) });

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.closest("[data-tansel-drag-region]")) return;
    invoke(event.detail === 2 ? "window_toggle_maximize" : "window_start_dragging").catch(() => {});
  });
})();
)js";
}

// The name is encoded as a JSON string, so quotes in it cannot end the argument early.
// payload_json is inserted unchanged and must already be valid JSON; an empty one would leave a
// syntax error.
std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  return "window.__tanselEvent && window.__tanselEvent(" +
         nlohmann::json(std::string(event)).dump() + ", " + std::string(payload_json) + ");";
}

}  // namespace tansel::shell
