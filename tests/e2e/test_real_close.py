"""Closing the real window (WebKitGTK) at any moment after the last key saves the book first: its
Close button, a window manager's close (WM_DELETE_WINDOW) and another program destroying the X
window (`xdotool windowclose`), at moments before, around and after the first second of the
pause; the book file then holds the sentence, the caret and the figures, and the library row
shows them at the next start."""

import ctypes
import json
import subprocess
import time
import unittest
import zipfile

from tansel_e2e import (CLOSE_BUTTON, MOUNTED, Profile, Session, open_new_book, type_keys,
                        wait_value)

FIRST, LAST = "The crossing took all night.", " We slept on deck."


def program_window(app: Session) -> str:
    """The X id of the program's shown window (the display is the session's own)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           env={"DISPLAY": app.display.name}, capture_output=True, text=True,
                           check=True)
    return found.stdout.split()[-1]


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


def window_manager_close(app: Session) -> None:
    """What a window manager sends for its close button: WM_DELETE_WINDOW to the window."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(app.display.name.encode())
    window = int(program_window(app))
    message = XClientMessage(type=33, display=display, window=window,
                             message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0), format=32)
    message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(message))
    x11.XCloseDisplay(display)


def click_close_with_the_pointer(app: Session) -> None:
    box = app.execute("""
        const box = document.querySelector(arguments[0]).getBoundingClientRect();
        return [box.x + box.width / 2 + window.screenX, box.y + box.height / 2 + window.screenY];""",
                      CLOSE_BUTTON)
    pointer = app.pointer()
    pointer.move(int(box[0]), int(box[1]))
    pointer.press()
    pointer.release()


def destroy_the_x_window(app: Session) -> None:
    subprocess.run(["xdotool", "windowclose", program_window(app)],
                   env={"DISPLAY": app.display.name}, check=True)


class CloseMomentsCase(unittest.TestCase):
    close = staticmethod(click_close_with_the_pointer)
    moments: tuple = ()
    next_start = False

    def book_after_close(self, profile: Profile, wait: float) -> dict:
        """Types the last sentence after a saved first one, closes `wait` seconds after the last
        key and answers the book file's manifest; checks that its document holds the sentence."""
        with Session(profile=profile) as app:
            open_new_book(app, "Night Ferry")
            type_keys(app, FIRST)
            app.wait_for("document.querySelector('.save-status')?.dataset.status === 'saved'",
                         timeout=20)
            type_keys(app, LAST)
            time.sleep(wait)
            self.close(app)
            self.assertEqual(app.wait_exit(timeout=15), 0, app.log_text()[-2000:])
        [book] = profile.library.glob("*.tansel")
        with zipfile.ZipFile(book) as archive:
            # The document itself, not the crash journal beside it, holds the last words.
            self.assertIn(LAST.strip().encode(), archive.read("book.loro"), f"closed after {wait} s")
            return json.loads(archive.read("manifest.json"))

    def test_the_book_is_saved_whatever_the_moment_of_the_close(self):
        for wait in self.moments:
            with self.subTest(wait=wait):
                profile = Profile()
                self.addCleanup(profile.cleanup)
                manifest = self.book_after_close(profile, wait)
                self.assertEqual([manifest.get("lastSentence"), manifest.get("words")],
                                 ["We slept on deck.", 9])
                self.assertEqual(manifest["caret"]["offset"], len(FIRST + LAST))
        if not self.next_start:
            return
        # The library row is the saved book's at the next start.
        with Session(profile=profile) as app:
            app.wait_for(MOUNTED, timeout=20)
            wait_value(app, "return document.querySelector('.row.on .sentence')?.textContent",
                       "We slept on deck.")


class ButtonCloseTest(CloseMomentsCase):
    close = staticmethod(click_close_with_the_pointer)
    moments = (0.2, 0.6, 1.0, 1.5)
    next_start = True


class WindowManagerCloseTest(CloseMomentsCase):
    close = staticmethod(window_manager_close)
    moments = (1.0,)


class DestroyedWindowTest(CloseMomentsCase):
    close = staticmethod(destroy_the_x_window)
    moments = (0.2, 1.0)


del CloseMomentsCase

if __name__ == "__main__":
    unittest.main()
