"""Another program on the test's display, as the writer's own programs are: it owns the
clipboard with exactly the targets it is given, or shows a small window from which the real
pointer drags a list of files, as a file manager offers them (`text/uri-list` only).

Run with Debian's /usr/bin/python3 (python3-gi, GTK 3), DISPLAY set:
  desktop_source.py clipboard OFFER.json   OFFER: {"target": "base64 bytes", ...}
  desktop_source.py drag X Y URI...       a window at X, Y whose drag offers the URIs
It prints "ready" once it owns the clipboard or its window is shown, then serves until killed.
Every target asked of it is printed, so a test can tell what the window asked for.
"""

import base64
import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def announce(line: str) -> None:
    print(line, flush=True)


def own_clipboard(offer_path: str) -> Gtk.Widget:
    with open(offer_path, encoding="utf-8") as offer:
        offered = {target: base64.b64decode(data) for target, data in json.load(offer).items()}
    # A widget that owns the selection answers TARGETS itself with the targets added below
    # (and GTK's own TIMESTAMP, TARGETS and MULTIPLE), as any GTK program does.
    owner = Gtk.Invisible()
    clipboard = Gdk.Atom.intern("CLIPBOARD", False)
    for info, target in enumerate(offered):
        Gtk.selection_add_target(owner, clipboard, Gdk.Atom.intern(target, False), info)
    names = list(offered)

    def answer(_widget, selection, info, _time):
        target = names[info]
        announce(f"asked {target}")
        selection.set(Gdk.Atom.intern(target, False), 8, offered[target])

    owner.connect("selection-get", answer)
    if not Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME):
        raise SystemExit("the clipboard could not be owned")
    owner.connect("selection-clear-event", lambda *_: Gtk.main_quit())
    return owner


def drag_window(x: int, y: int, uris: list) -> Gtk.Window:
    window = Gtk.Window(title="desktop source")
    window.set_default_size(120, 120)
    window.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="files"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                         [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY)

    def give(_widget, _context, selection, _info, _time):
        announce("asked text/uri-list")
        selection.set_uris(uris)

    area.connect("drag-data-get", give)
    area.connect("drag-end", lambda *_: announce("drag ended"))
    window.show_all()
    return window


def main() -> None:
    mode = sys.argv[1]
    if mode == "clipboard":
        keep = own_clipboard(sys.argv[2])
    elif mode == "drag":
        keep = drag_window(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:])
    else:
        raise SystemExit(f"unknown mode {mode}")
    GLib.idle_add(lambda: announce("ready"))
    Gtk.main()
    del keep


if __name__ == "__main__":
    main()
