"""The window, the embedded front end and the page's security policy, on the real program."""

import re
import unittest
from html.parser import HTMLParser

from tansel_e2e import ARTIFACTS, DIST, SessionTestCase, png_pixels

WASM_HEADER_ONLY = bytes([0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00])


class NamedFiles(HTMLParser):
    """The files that a page names in src and href attributes."""

    def __init__(self):
        super().__init__()
        self.names = []

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if key in ("src", "href") and value and not re.match(r"^[a-z]+:", value):
                self.names.append(value)


def site_path(name: str, base: str = "/") -> str:
    """The absolute path from the site root of a name used in a file at `base`."""
    name = name.split("?")[0].split("#")[0]
    if name.startswith("/"):
        return name
    parts = base.rsplit("/", 1)[0].split("/")
    for part in name.split("/"):
        if part == "..":
            parts.pop()
        elif part not in (".", ""):
            parts.append(part)
    return "/".join(parts) or "/"


class WindowTest(SessionTestCase):
    def test_opens_at_1280_by_800_and_stops_at_960_by_640(self):
        app = self.app
        self.assertEqual((app.window_rect()["width"], app.window_rect()["height"]), (1280, 800))
        self.assertEqual(app.execute("return [innerWidth, innerHeight]"), [1280, 800])
        try:
            for asked, expected in [((500, 400), (960, 640)), ((1000, 300), (1000, 640)),
                                    ((1100, 700), (1100, 700))]:
                with self.subTest(asked=asked):
                    rect = app.set_window_rect(width=asked[0], height=asked[1])
                    self.assertEqual((rect["width"], rect["height"]), expected)
        finally:
            app.set_window_rect(width=1280, height=800)
            app.wait_for("innerWidth === 1280 && innerHeight === 800")

    def test_snapshot_of_the_window_shows_the_page(self):
        app = self.app
        # A marker of a known colour and place beside whatever the page draws.
        background = app.execute_async(
            """
            const done = arguments[0];
            const marker = document.createElement("div");
            marker.id = "snapshot-marker";
            marker.style = "position:fixed;left:100px;top:100px;width:200px;height:100px;"
              + "background:rgb(200,30,40);z-index:2147483647";
            document.body.append(marker);
            const colour = (e) => getComputedStyle(e).backgroundColor;
            const page = [document.body, document.documentElement].map(colour)
              .find((c) => c !== "rgba(0, 0, 0, 0)") || "rgb(255, 255, 255)";
            requestAnimationFrame(() => requestAnimationFrame(() => done(page)));
            """)
        try:
            png = app.screenshot()
        finally:
            app.execute("document.getElementById('snapshot-marker').remove();")
        (ARTIFACTS / "e2e-window.png").write_bytes(png)
        width, height, rows = png_pixels(png)
        self.assertEqual((width, height), (1280, 800))

        def pixel(x, y):
            return tuple(rows[y][3 * x:3 * x + 3])

        def near(got, want):
            return all(abs(a - b) <= 8 for a, b in zip(got, want))

        self.assertTrue(near(pixel(200, 150), (200, 30, 40)), pixel(200, 150))
        page = tuple(int(v) for v in re.findall(r"\d+", background)[:3])
        corner = pixel(1270, 790)
        self.assertTrue(near(corner, page), f"{corner} is not the page's background {page}")

    def test_page_runs_in_a_secure_context(self):
        secure, uuid = self.app.execute("return [isSecureContext, crypto.randomUUID()]")
        self.assertTrue(secure)
        self.assertRegex(uuid, r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class AssetTest(SessionTestCase):
    def test_the_page_is_served_byte_for_byte(self):
        built = (DIST / "index.html").read_bytes()
        for path in ("/index.html", "/"):
            with self.subTest(path=path):
                answer = self.app.fetch(path)
                self.assertEqual(answer["status"], 200)
                self.assertEqual(answer["body"], built)
                self.assertEqual(answer["type"], "text/html; charset=utf-8")

    def test_every_built_file_is_served_intact_with_its_type(self):
        types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                 ".wasm": "application/wasm", ".png": "image/png", ".svg": "image/svg+xml",
                 ".woff2": "font/woff2", ".woff": "font/woff", ".json": "application/json"}
        for file in sorted(p for p in DIST.rglob("*") if p.is_file()):
            path = "/" + file.relative_to(DIST).as_posix()
            with self.subTest(path=path):
                answer = self.app.fetch(path)
                self.assertEqual(answer["status"], 200)
                self.assertEqual(answer["body"], file.read_bytes())
                if file.suffix in types:
                    self.assertTrue(answer["type"].startswith(types[file.suffix]), answer["type"])

    def test_every_file_the_page_names_resolves(self):
        page = NamedFiles()
        page.feed((DIST / "index.html").read_text())
        names = [site_path(n) for n in page.names]
        self.assertTrue(names, "the page names no file")
        for css in DIST.rglob("*.css"):
            base = "/" + css.relative_to(DIST).as_posix()
            for name in re.findall(r"url\(\s*['\"]?([^'\")]+)", css.read_text()):
                if not re.match(r"^[a-z]+:", name):
                    names.append(site_path(name, base))
        # A script names the files the build emitted (hashed names), relative to itself or to
        # the page.
        emitted = r"[\"'`]((?:\.{1,2}/|/)?(?:[\w.-]+/)*[\w.-]+-[\w-]{8}\.(?:wasm|woff2?|png|svg|css|js))[\"'`]"
        for script in DIST.rglob("*.js"):
            base = "/" + script.relative_to(DIST).as_posix()
            for name in re.findall(emitted, script.read_text(errors="replace")):
                with self.subTest(script=base, name=name):
                    statuses = {self.app.fetch(site_path(name, b))["status"] for b in (base, "/")}
                    self.assertIn(200, statuses)
        for path in sorted(set(names)):
            with self.subTest(path=path):
                self.assertEqual(self.app.fetch(path)["status"], 200)

    def test_a_path_outside_the_table_is_not_found(self):
        self.assertEqual(self.app.fetch("/assets/no-such-file.js")["status"], 404)

    def test_policy_lets_webassembly_run_but_no_inline_script_or_frame(self):
        app = self.app
        policy = app.fetch("/index.html")["headers"]["content-security-policy"]
        self.assertIn("'wasm-unsafe-eval'", policy)
        compiled = app.execute_async(
            "const [bytes, done] = arguments;"
            "WebAssembly.compile(new Uint8Array(bytes)).then(() => done(true), (e) => done(String(e)));",
            list(WASM_HEADER_ONLY))
        self.assertIs(compiled, True)
        for wasm in DIST.rglob("*.wasm"):
            path = "/" + wasm.relative_to(DIST).as_posix()
            with self.subTest(path=path):
                streamed = app.execute_async(
                    "const [path, done] = arguments;"
                    "WebAssembly.compileStreaming(fetch(path)).then(() => done(true), (e) => done(String(e)));",
                    path)
                self.assertIs(streamed, True)
        blocked = app.execute_async(
            """
            const done = arguments[0];
            const violations = [];
            document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
            const script = document.createElement("script");
            script.textContent = "window.inlineRan = true";
            document.body.append(script);
            let evaluated = true;
            try { eval("1"); } catch (e) { evaluated = false; }
            const frame = document.createElement("iframe");
            frame.src = "data:text/html,<p>framed</p>";
            document.body.append(frame);
            setTimeout(() => { frame.remove(); script.remove();
              done({ inline: window.inlineRan === true, evaluated, violations }); }, 200);
            """)
        self.assertFalse(blocked["inline"])
        self.assertFalse(blocked["evaluated"])
        self.assertTrue(any(v.startswith("frame-src") or v.startswith("child-src")
                            for v in blocked["violations"]), blocked["violations"])


if __name__ == "__main__":
    unittest.main()
