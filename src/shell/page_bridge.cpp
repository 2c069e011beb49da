#include "shell/page_bridge.h"

namespace tansel::shell {

std::string_view page_bridge_script() {
  return R"js((() => {
  "use strict";
  if (window.__TANSEL__) return;
  const listeners = new Map();
  let nextId = 1;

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
    const response = await fetch("app://localhost/ipc/" + encodeURIComponent(name), {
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

  function listen(event, handler) {
    const id = nextId++;
    listeners.set(id, { event, handler });
    return Promise.resolve(id);
  }

  function unlisten(id) {
    listeners.delete(id);
  }

  function deliver(event, payload) {
    for (const { event: name, handler } of [...listeners.values()]) {
      if (name !== event) continue;
      try {
        handler(payload);
      } catch (error) {
        queueMicrotask(() => {
          throw error;
        });
      }
    }
  }

  Object.defineProperty(window, "__TANSEL__", {
    value: Object.freeze({ invoke, listen, unlisten, deliver }),
  });

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.closest("[data-tansel-drag-region]")) return;
    const command = event.detail === 2 ? "plugin:window|toggle_maximize" : "plugin:window|start_dragging";
    invoke(command).catch(() => {});
  });
})();
)js";
}

std::string event_delivery_script(const std::string& event, const nlohmann::json& payload) {
  const auto as_js = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  return "window.__TANSEL__ && window.__TANSEL__.deliver(" + as_js(event) + ", " + as_js(payload) +
         ");";
}

}  // namespace tansel::shell
