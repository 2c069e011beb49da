"""Drives the real Tansel executable end to end: a fresh Xvfb, a fresh home folder and
WebKitWebDriver per session, spoken to in plain W3C WebDriver over loopback HTTP.

    from tansel_e2e import Session

    with Session() as app:                      # starts the program with --automation
        app.wait_loaded()
        entries = app.invoke("library_list")    # a command called from the page
        app.click(app.find("button.new-book"))
        app.type_text(app.find("[contenteditable]"), "Once upon a time")
        png = app.screenshot()

A failed call raises CallFailed with the back end's bare error text; `invoke_raw` answers the
outcome instead of raising. See README.md beside this file.
"""

from __future__ import annotations

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import uuid
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Optional

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TANSEL_BUILD_DIR", ROOT / "build"))
BINARY = BUILD / "tansel"
# The same program with a small table of test-only commands (echo, failure, event).
TEST_BINARY = BUILD / "tests" / "e2e" / "tansel-test-commands"
ARTIFACTS = Path(os.environ.get("TANSEL_ARTIFACTS", tempfile.gettempdir()))
DIST = ROOT / "ui" / "dist"

W3C_ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# W3C key values, for type_text, key_chord and actions.
BACKSPACE, TAB, ENTER, SHIFT, CONTROL, ALT, ESCAPE = (
    "\ue003", "\ue004", "\ue007", "\ue008", "\ue009", "\ue00a", "\ue00c")
LEFT, UP, RIGHT, DOWN, DELETE, META = "\ue012", "\ue013", "\ue014", "\ue015", "\ue017", "\ue03d"


class E2EError(Exception):
    """The program, the display or the driver did not behave."""


class CallFailed(Exception):
    """A command call from the page was refused or failed; `text` is the back end's text."""

    def __init__(self, name: str, text: str):
        super().__init__(f"{name}: {text}")
        self.text = text


@dataclass
class CallOutcome:
    ok: bool
    value: Any = None  # the parsed JSON answer
    raw: Optional[bytes] = None  # the answer's bytes when the command answered raw
    error: Optional[str] = None  # the bare error text of a failure


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Profile:
    """A fresh home folder with its own XDG folders; reuse one across sessions to keep the
    program's data (library, local storage) from one run to the next."""

    def __init__(self, root: Optional[Path] = None):
        self._temp = None if root else tempfile.TemporaryDirectory(prefix="tansel-e2e-",
                                                                   ignore_cleanup_errors=True)
        self.root = Path(root or self._temp.name)
        self.home = self.root / "home"
        self.documents = self.home / "Documents"
        self.data = self.root / "data"
        for folder in (self.home, self.documents, self.data, self.root / "config",
                       self.root / "cache", self.root / "runtime"):
            folder.mkdir(parents=True, exist_ok=True)
        (self.root / "runtime").chmod(0o700)

    @property
    def data_folder(self) -> Path:
        return self.data / "com.tansel.desktop"

    @property
    def library(self) -> Path:
        return self.documents / "Tansel"

    def env(self) -> dict:
        return {
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data),
            "XDG_CONFIG_HOME": str(self.root / "config"),
            "XDG_CACHE_HOME": str(self.root / "cache"),
            "XDG_RUNTIME_DIR": str(self.root / "runtime"),
        }

    def cleanup(self) -> None:
        if self._temp:
            self._temp.cleanup()


class Display:
    """A private Xvfb server; `name` is its DISPLAY."""

    def __init__(self, size: str = "1920x1080x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise E2EError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self) -> None:
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def base_env(profile: Profile, display: Optional[str]) -> dict:
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "WAYLAND_", "DBUS_SESSION")) and key != "DISPLAY"}
    env.update(profile.env())
    env.update({"GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "LANG": env.get("LANG", "C.UTF-8")})
    if display:
        env["DISPLAY"] = display
    return env


def run_program(args: list, profile: Optional[Profile] = None, display: Optional[str] = None,
                binary: Path = BINARY, timeout: float = 30, stdin=subprocess.DEVNULL,
                extra_env: Optional[dict] = None) -> subprocess.CompletedProcess:
    """Runs the program without a driver (bridge mode, start-up failures) and waits for it."""
    own = profile or Profile()
    try:
        env = base_env(own, display)
        env.update(extra_env or {})
        return subprocess.run([str(binary), *args], env=env, stdin=stdin, capture_output=True,
                              timeout=timeout)
    finally:
        if profile is None:
            own.cleanup()


class Session:
    """One run of the program under WebKitWebDriver. Use as a context manager; `close()`
    returns the program's exit status (None when it had not ended)."""

    def __init__(self, profile: Optional[Profile] = None, args: tuple = (),
                 binary: Path = BINARY, extra_env: Optional[dict] = None,
                 start_timeout: float = 30):
        self.profile = profile or Profile()
        self._own_profile = profile is None
        self.binary = Path(binary)
        if not self.binary.exists():
            raise E2EError(f"{self.binary} is not built")
        self.token = uuid.uuid4().hex
        self.work = Path(tempfile.mkdtemp(prefix="tansel-session-"))
        self.log = self.work / "program.log"
        self.status_file = self.work / "status"
        self.display = Display()
        self._driver = None
        self.session_id = None
        self.exit_status = None
        try:
            self._start(list(args), extra_env or {}, start_timeout)
        except BaseException:
            self.close()
            raise

    # -- start and stop -------------------------------------------------------------------

    def _start(self, args: list, extra_env: dict, start_timeout: float) -> None:
        wrapper = self.work / "run-program"
        # The driver is the program's parent and ends it, so the wrapper keeps the status.
        wrapper.write_text(
            "#!/bin/sh\n"
            f"'{self.binary}' \"$@\" >>'{self.log}' 2>&1\n"
            f"echo $? >'{self.status_file}.part' && mv '{self.status_file}.part' "
            f"'{self.status_file}'\n")
        wrapper.chmod(0o755)
        env = base_env(self.profile, self.display.name)
        env.update(extra_env)
        env["TANSEL_E2E_TOKEN"] = self.token
        port = free_port()
        self._driver_log = open(self.work / "driver.log", "wb")
        self._driver = subprocess.Popen(
            ["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"], env=env,
            stdout=self._driver_log, stderr=subprocess.STDOUT)
        self._base = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + 10
        while True:
            try:
                self._http("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline:
                    raise E2EError("WebKitWebDriver did not listen")
                time.sleep(0.02)
        capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": str(wrapper), "args": ["--automation", *args]}}}}
        # The driver has no launch time-out: watch the program while the session is made.
        result: dict = {}

        def create() -> None:
            try:
                result["value"] = self._http("POST", "/session", capabilities, timeout=start_timeout)
            except Exception as error:  # noqa: BLE001 - handed to the waiting thread
                result["error"] = error

        worker = threading.Thread(target=create, daemon=True)
        worker.start()
        deadline = time.monotonic() + start_timeout
        while worker.is_alive():
            worker.join(0.05)
            if self.status_file.exists():
                raise E2EError(f"the program ended at start with status "
                               f"{self.status_file.read_text().strip()}: {self.log_text()[-2000:]}")
            if time.monotonic() > deadline:
                raise E2EError(f"no session within {start_timeout} s: {self.log_text()[-2000:]}")
        if "error" in result:
            raise E2EError(f"no session: {result['error']}: {self.log_text()[-2000:]}")
        self.session_id = result["value"]["sessionId"]

    def close(self) -> Optional[int]:
        if self.session_id:
            try:
                self._http("DELETE", f"/session/{self.session_id}", timeout=10)
            except Exception:  # noqa: BLE001 - the program may already be gone
                pass
            self.session_id = None
        self.exit_status = self.wait_exit(5)
        if self._driver:
            self._driver.terminate()
            try:
                self._driver.wait(5)
            except subprocess.TimeoutExpired:
                self._driver.kill()
            self._driver = None
            self._driver_log.close()
        # The program, a program it started anew, and the web view's helper processes.
        deadline = time.monotonic() + 3
        while self.program_pids(helpers=True) and time.monotonic() < deadline:
            time.sleep(0.02)
        for pid in self.program_pids(helpers=True):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.display.close()
        shutil.rmtree(self.work, ignore_errors=True)
        if self._own_profile:
            self.profile.cleanup()
        return self.exit_status

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def wait_exit(self, timeout: float) -> Optional[int]:
        """The program's exit status once it has ended, else None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.status_file.exists():
                return int(self.status_file.read_text().strip())
            time.sleep(0.02)
        return None

    def program_pids(self, helpers: bool = False) -> list:
        """The program's processes in this session (the program, and any program it started
        anew); with `helpers`, also the web view's own processes."""
        pids = []
        marker = f"TANSEL_E2E_TOKEN={self.token}".encode()
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                environ = (entry / "environ").read_bytes()
                exe = os.readlink(entry / "exe")
            except OSError:
                continue
            if marker in environ.split(b"\0") and (helpers or Path(exe).name.startswith("tansel")):
                pids.append(int(entry.name))
        return pids

    def log_text(self) -> str:
        try:
            return self.log.read_text(errors="replace")
        except OSError:
            return ""

    # -- W3C WebDriver ----------------------------------------------------------------------

    def _http(self, method: str, path: str, body: Any = None, timeout: float = 30) -> Any:
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self._base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise E2EError(f"{method} {path}: {error.code} {detail}") from None

    def command(self, method: str, path: str, body: Any = None, timeout: float = 30) -> Any:
        """A W3C command of this session: command("GET", "/url")."""
        return self._http(method, f"/session/{self.session_id}{path}", body, timeout)

    def execute(self, script: str, *args: Any) -> Any:
        """Runs a function body in the page and answers its return value."""
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script: str, *args: Any, timeout: float = 30) -> Any:
        """Runs a function body whose last argument is the callback that answers."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)},
                            timeout=timeout + 5)

    def wait_for(self, expression: str, timeout: float = 10) -> Any:
        """Waits until a JavaScript expression is truthy in the page and answers its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.execute(f"return ({expression});")
            if value:
                return value
            if time.monotonic() > deadline:
                raise E2EError(f"still false after {timeout} s: {expression}")
            time.sleep(0.01)

    def wait_loaded(self) -> None:
        """Waits until the page has loaded with the shell's bridge in it."""
        self.wait_for("document.readyState === 'complete' && !!window.__tanselShell")

    def wait_until(self, condition: Callable[[], Any], timeout: float = 10) -> Any:
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise E2EError(f"condition still false after {timeout} s")
            time.sleep(0.01)

    def navigate(self, url: str) -> None:
        self.command("POST", "/url", {"url": url})

    def url(self) -> str:
        return self.command("GET", "/url")

    def window_rect(self) -> dict:
        return self.command("GET", "/window/rect")

    def set_window_rect(self, **rect: int) -> dict:
        return self.command("POST", "/window/rect", rect)

    def pointer(self) -> XPointer:
        """The real pointer of this session's display (close it when done)."""
        return XPointer(self.display.name)

    def screenshot(self) -> bytes:
        """A PNG of the page as the window shows it."""
        return base64.b64decode(self.command("GET", "/screenshot"))

    def find(self, css: str) -> str:
        return self.command("POST", "/element", {"using": "css selector", "value": css})[W3C_ELEMENT]

    def find_all(self, css: str) -> list:
        found = self.command("POST", "/elements", {"using": "css selector", "value": css})
        return [item[W3C_ELEMENT] for item in found]

    def click(self, element: str) -> None:
        self.command("POST", f"/element/{element}/click", {})

    def text(self, element: str) -> str:
        return self.command("GET", f"/element/{element}/text")

    def type_text(self, element: str, text: str) -> None:
        self.command("POST", f"/element/{element}/value", {"text": text})

    def actions(self, actions: list) -> None:
        """W3C actions, e.g. a chord that holds Ctrl: see key_chord."""
        self.command("POST", "/actions", {"actions": actions})
        self.command("DELETE", "/actions")

    def key_chord(self, *keys: str) -> None:
        """Presses the keys in order and releases them in reverse, so modifiers are held:
        key_chord(CONTROL, "z")."""
        steps = [{"type": "keyDown", "value": k} for k in keys]
        steps += [{"type": "keyUp", "value": k} for k in reversed(keys)]
        self.actions([{"type": "key", "id": "keyboard", "actions": steps}])

    # -- the page's command channel -----------------------------------------------------------

    def invoke_raw(self, name: str, args: Any = None, body: Optional[bytes] = None,
                   headers: Optional[dict] = None) -> CallOutcome:
        """Calls a command from the page, as the front end does: `args` as the JSON object of
        named arguments, or `body` as the raw request body; `headers` beside it."""
        answer = self.execute_async(
            """
            const [name, args, body, headers, done] = arguments;
            const payload = body === null ? args
                : Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
            const toBase64 = (buffer) => {
              const bytes = new Uint8Array(buffer);
              let text = "";
              for (let i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
              return btoa(text);
            };
            window.__tanselShell.invoke(name, payload, { headers: headers || {} }).then(
              (value) => done(value instanceof ArrayBuffer
                  ? { ok: true, raw: toBase64(value) } : { ok: true, value }),
              (error) => done({ ok: false, error: String(error) }));
            """,
            name, args, None if body is None else base64.b64encode(body).decode(), headers)
        raw = answer.get("raw")
        return CallOutcome(ok=answer["ok"], value=answer.get("value"),
                           raw=None if raw is None else base64.b64decode(raw),
                           error=answer.get("error"))

    def invoke(self, name: str, args: Any = None, body: Optional[bytes] = None,
               headers: Optional[dict] = None) -> Any:
        """Calls a command from the page and answers its JSON value or, for a raw answer, its
        bytes; raises CallFailed with the back end's text."""
        outcome = self.invoke_raw(name, args, body, headers)
        if not outcome.ok:
            raise CallFailed(name, outcome.error)
        return outcome.raw if outcome.raw is not None else outcome.value

    def fetch(self, path: str) -> dict:
        """GETs a path of the application's origin from the page: status, type, headers, body."""
        answer = self.execute_async(
            """
            const [path, done] = arguments;
            fetch(path).then(async (response) => {
              const bytes = new Uint8Array(await response.arrayBuffer());
              let text = "";
              for (let i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
              done({ status: response.status, type: response.headers.get("Content-Type"),
                     headers: Object.fromEntries(response.headers.entries()), body: btoa(text) });
            }, (error) => done({ error: String(error) }));
            """, path)
        if "error" in answer:
            raise E2EError(f"fetch {path}: {answer['error']}")
        answer["body"] = base64.b64decode(answer["body"])
        return answer


class XPointer:
    """The display's real pointer, moved and pressed through the X test extension, for what
    WebDriver's synthetic events do not reach (window drags, the resize edges)."""

    def __init__(self, display: str):
        import ctypes

        self._x11 = ctypes.CDLL("libX11.so.6")
        self._xtst = ctypes.CDLL("libXtst.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XFlush", "XSync", "XCloseDisplay"):
            getattr(self._x11, name).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if name == "XSync" else [])
        self._xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_int, ctypes.c_ulong]
        self._xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                    ctypes.c_ulong]
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise E2EError(f"cannot open the display {display}")

    def move(self, x: int, y: int) -> None:
        self._xtst.XTestFakeMotionEvent(self._display, -1, x, y, 0)
        self._x11.XSync(self._display, 0)

    def press(self, button: int = 1) -> None:
        self._xtst.XTestFakeButtonEvent(self._display, button, 1, 0)
        self._x11.XSync(self._display, 0)

    def release(self, button: int = 1) -> None:
        self._xtst.XTestFakeButtonEvent(self._display, button, 0, 0)
        self._x11.XSync(self._display, 0)

    def close(self) -> None:
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None


# The page's start-up is done: the library screen is mounted.
MOUNTED = "window.__tanselMounted === true"


def settled_rect(app: Session, selector: str, timeout: float = 10) -> list[float]:
    """The element's box once it stays the same over two frames: a press aimed at a button that
    is still sliding in (a panel opening slowly on a loaded machine) would land beside it."""
    return app.execute_async("""
        const [selector, done] = arguments;
        const box = () => {
          const r = document.querySelector(selector).getBoundingClientRect();
          return [r.left, r.top, r.width, r.height];
        };
        let last = box();
        const next = () => requestAnimationFrame(() => requestAnimationFrame(() => {
          const now = box();
          if (now.every((value, index) => value === last[index])) done(now);
          else { last = now; next(); }
        }));
        next();""", selector, timeout=timeout)


def pointer_click(app: Session, selector: str) -> None:
    """Clicks the middle of the element with the display's own pointer, as a writer does (the
    window at the screen's origin, so that the page's coordinates are the display's)."""
    left, top, width, height = settled_rect(app, selector)
    pointer = app.pointer()
    try:
        pointer.move(int(left + width / 2), int(top + height / 2))
        pointer.press()
        pointer.release()
    finally:
        pointer.close()


def press(app: Session, key: str) -> None:
    """One key pressed and released."""
    app.actions([{"type": "key", "id": "keyboard",
                  "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}])


def type_keys(app: Session, text: str) -> None:
    """Real key presses of each character into whatever has the focus ("\\n" is Enter)."""
    keys = []
    for char in text:
        key = ENTER if char == "\n" else char
        keys += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    app.actions([{"type": "key", "id": "keyboard", "actions": keys}])


def wait_value(app: Session, script: str, expected: Any, timeout: float = 10) -> None:
    """Waits until the script (a function body) returns `expected`, compared as JSON; fails with
    what it returns instead."""
    compact = json.dumps(expected, separators=(",", ":"), ensure_ascii=False)
    try:
        app.wait_for(f"JSON.stringify((() => {{ {script} }})()) === {json.dumps(compact)}", timeout=timeout)
    except E2EError:
        raise AssertionError(f"{json.dumps(app.execute(script), ensure_ascii=False)} is not {compact}") from None


CLOSE_BUTTON = '.window-buttons button[aria-label="Close"], .window-buttons button[aria-label="Fermer"]'


def click_close(app: Session) -> None:
    """Clicks the window's Close button. The window may be gone before the driver answers the
    click, which it then reports as an unknown error: the exit status is what tells."""
    button = app.find(CLOSE_BUTTON)
    try:
        app.click(button)
    except E2EError:
        pass


def close_when_saved(app: Session) -> Optional[int]:
    """Waits until the open book is saved, closes the window and answers the program's exit status."""
    app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'", timeout=20)
    click_close(app)
    return app.wait_exit(timeout=15)


def open_chosen_row(app: Session) -> None:
    """Opens the library's chosen row with Enter and waits for the book's editor."""
    app.wait_for("!!document.querySelector('.row.on')")
    press(app, ENTER)
    app.wait_for("!!document.querySelector('.manuscript .wyst-editor')", timeout=20)


def open_new_book(app: Session, title: str) -> None:
    """Makes a book from the new-book zone that an empty library chooses and opens it."""
    app.wait_loaded()
    app.wait_for(MOUNTED, timeout=20)
    app.wait_for("document.activeElement?.classList.contains('title-field')")
    app.type_text(app.find(".title-field"), title + ENTER)
    app.wait_for(f"document.querySelector('.row.on .row-title')?.textContent === {json.dumps(title)}")
    open_chosen_row(app)


def create_and_open_book(app: Session, title: str) -> None:
    """Makes a book through the library store and opens it, whatever the library view shows."""
    app.execute_async("""
        const [title, done] = arguments;
        const library = window.__tanselTest.app.library;
        library.create(title).then((entry) => library.openBook(entry.id)).then(() => done(true), (e) => done(String(e)));
    """, title)
    app.wait_for("!!document.querySelector('.manuscript .wyst-editor')", timeout=20)
    app.wait_for(f"window.__tanselTest.app.library.open?.entry.manifest.title === {json.dumps(title)}", timeout=20)


class SessionTestCase(unittest.TestCase):
    """Tests that share one session, started once for the class with `session_options` (the
    keyword arguments of Session) and loaded before the first test."""

    session_options: dict = {}
    app: Session

    @classmethod
    def setUpClass(cls):
        cls.app = Session(**cls.session_options)
        try:
            cls.app.wait_loaded()
        except BaseException:
            cls.app.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()


def png_pixels(png: bytes) -> tuple:
    """(width, height, rows) of an 8-bit RGB or RGBA PNG, each row the bytes of its RGB pixels,
    so a test can look at what the window showed."""
    import struct
    import zlib

    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise E2EError("not a PNG")
    position, idat, header = 8, b"", None
    while position < len(png):
        length, kind = struct.unpack(">I4s", png[position:position + 8])
        data = png[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data)
        elif kind == b"IDAT":
            idat += data
        position += 12 + length
    width, height, depth, colour = header[0], header[1], header[2], header[3]
    if depth != 8 or colour not in (2, 6):
        raise E2EError(f"unsupported PNG form: depth {depth}, colour type {colour}")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    # Each row as RGB triplets, alpha dropped.
    return width, height, [b"".join(r[i:i + 3] for i in range(0, stride, channels)) for r in rows]
