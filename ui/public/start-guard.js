// The start-up guard: turns a start that fails or never ends into a visible message.
// Plain old script on purpose, so that a web view too old for the bundle still runs it.
(function () {
  var SHOW_AFTER_MS = 8000;
  var RECHECK_MS = 1000;
  var noted = [];
  var box = document.getElementById("start-failure");
  var detail = document.getElementById("start-failure-detail");
  if (!box || !detail) return;

  // Styled from here rather than by attributes or the stylesheet: it must show even when the
  // stylesheet is what failed, and the page's security policy refuses inline styles.
  var look = {
    position: "fixed",
    top: "0",
    right: "0",
    bottom: "0",
    left: "0",
    background: "#fff",
    color: "#111",
    padding: "32px",
    font: "14px/1.5 system-ui, -apple-system, 'Segoe UI', sans-serif",
    overflow: "auto",
    zIndex: "2147483647",
  };
  for (var name in look) box.style[name] = look[name];
  detail.style.fontSize = "12px";
  detail.style.color = "#555";
  detail.style.whiteSpace = "pre-wrap";
  detail.style.userSelect = "text";

  function mounted() {
    return window.__tanselMounted === true;
  }

  function show() {
    detail.textContent = noted.join("\n") + (noted.length ? "\n" : "") + navigator.userAgent;
    box.hidden = false;
  }

  function note(text) {
    noted.push(text);
    if (!mounted()) show();
  }

  window.addEventListener(
    "error",
    function (event) {
      var target = event.target;
      // A picture or a stylesheet that fails to load is no start-up failure; a script is.
      if (target && target.nodeType === 1 && target.tagName !== "SCRIPT") return;
      note(event.message || (target && target.src) || "error");
    },
    true,
  );

  window.addEventListener("unhandledrejection", function (event) {
    var reason = event.reason;
    note(reason && reason.message ? reason.message : String(reason));
  });

  setTimeout(function () {
    if (!mounted()) show();
  }, SHOW_AFTER_MS);

  setInterval(function () {
    if (mounted() && !box.hidden) box.hidden = true;
  }, RECHECK_MS);
})();
