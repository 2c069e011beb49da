"""The update flow on the real program against a loopback update server: packages signed with a
throw-away minisign key, served over HTTP on 127.0.0.1. Only a correctly signed newer release
shows the corner button and replaces the program; "Install and restart" saves the open book,
writes the new program over the old one and starts it, which reopens the book."""

import base64
import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

from tansel_e2e import BUILD, CONTROL, MOUNTED, Profile, Session, open_new_book
from test_identity import saved_changes

ROOT = Path(__file__).resolve().parents[2]
SERVER = ROOT / "tests" / "updater" / "update_server.py"
CURRENT = BUILD / "tests" / "e2e" / "tansel-update-current"
NEXT = BUILD / "tests" / "e2e" / "tansel-update-next"

CHECK_BUTTON = "document.querySelector('[data-check-now]')?.textContent"


def digest(path: Path) -> str:
    return hashlib.sha256(path.read_bytes()).hexdigest()


class UpdateServer:
    """Serves `folder` on the loopback interface until stopped, at most 300 s."""

    def __init__(self, folder: Path):
        self.folder = folder
        self.process = subprocess.Popen(["python3", str(SERVER), str(folder), "--lifetime", "300"],
                                        stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def url(self, path: str) -> str:
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait(5)
        self.process.stdout.close()


class Releases:
    """A throw-away key pair and the release described to the program."""

    def __init__(self, work: Path, server: UpdateServer):
        self.work = work
        self.server = server
        self.keys = work / "keys"
        self.keys.mkdir()
        self.generate("main")
        self.generate("other")
        # The package is the next program, stripped so that the test moves fewer bytes.
        self.next_program = work / "next-program"
        subprocess.run(["strip", "-o", str(self.next_program), str(NEXT)], check=True)

    def generate(self, name: str) -> None:
        subprocess.run(["minisign", "-G", "-W", "-p", str(self.keys / f"{name}.pub"),
                        "-s", str(self.keys / f"{name}.key")], check=True,
                       stdout=subprocess.DEVNULL)

    @property
    def public_key(self) -> str:
        return base64.b64encode((self.keys / "main.pub").read_bytes()).decode()

    def publish(self, version: str, key: str = "main", change_a_byte: bool = False) -> None:
        package = self.server.folder / "package"
        shutil.copyfile(self.next_program, package)
        signature = self.work / "package.minisig"
        subprocess.run(["minisign", "-S", "-s", str(self.keys / f"{key}.key"), "-m", str(package),
                        "-x", str(signature)], check=True, stdout=subprocess.DEVNULL)
        if change_a_byte:
            data = bytearray(package.read_bytes())
            data[len(data) // 2] ^= 1
            package.write_bytes(bytes(data))
        release = {"version": version, "notes": json.dumps({"en": "- Quicker saves\n- Calmer corner"}),
                   "pub_date": "2026-12-16T00:00:00Z",
                   "platforms": {"linux-x86_64": {
                       "url": self.server.url("/package"),
                       "signature": base64.b64encode(signature.read_bytes()).decode()}}}
        (self.server.folder / "latest.json").write_text(json.dumps(release))

    def break_server(self, broken: bool) -> None:
        marker = self.server.folder / ".broken"
        if broken:
            marker.write_text("")
        else:
            marker.unlink(missing_ok=True)


class UpdateFlowTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="tansel-update-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        served = self.work / "served"
        served.mkdir()
        self.server = UpdateServer(served)
        self.addCleanup(self.server.stop)
        self.releases = Releases(self.work, self.server)
        # The program that the update replaces: a copy, never the build's own file.
        (self.work / "app").mkdir()
        self.program = self.work / "app" / "tansel"
        shutil.copyfile(CURRENT, self.program)
        self.program.chmod(0o755)
        self.profile = Profile()
        self.addCleanup(self.profile.cleanup)
        self.env = {"TANSEL_UPDATE_ENDPOINT": self.server.url("/latest.json"),
                    "TANSEL_UPDATE_PUBKEY": self.releases.public_key}

    def check_now(self, app: Session, said: str) -> None:
        # The sheet has ended its entrance and the button takes clicks.
        app.wait_for("document.getAnimations().length === 0 && "
                     "document.querySelector('[data-check-now]')?.disabled === false")
        app.click(app.find("[data-check-now]"))
        app.wait_for(f"{CHECK_BUTTON} === {json.dumps(said)}", timeout=60)

    def test_only_a_correctly_signed_newer_release_is_installed_and_the_book_reopens(self):
        before = digest(self.program)
        self.releases.publish("0.3.2")
        with Session(profile=self.profile, binary=self.program, extra_env=self.env) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            self.assertEqual(app.invoke("app_version"), "0.3.3")
            app.key_chord(CONTROL, ",")
            app.wait_for("!!document.querySelector('.settings-sheet')")
            app.click(app.find(".settings-section[data-section=updates]"))
            for case, publish, said in [
                ("a signed 0.3.2", lambda: self.releases.publish("0.3.2"), "Tansel is up to date"),
                ("one byte changed", lambda: self.releases.publish("0.3.4", change_a_byte=True),
                 "Could not check, try again later"),
                ("another key", lambda: self.releases.publish("0.3.4", key="other"),
                 "Could not check, try again later"),
                ("a 500 answer", lambda: self.releases.break_server(True),
                 "Could not check, try again later"),
            ]:
                with self.subTest(case):
                    publish()
                    self.check_now(app, said)
                    self.assertFalse(app.execute("return !!document.querySelector('[data-update-corner]')"))
                    self.assertEqual(digest(self.program), before)
            self.releases.break_server(False)
            self.releases.publish("0.3.4")
            self.check_now(app, "Install Tansel 0.3.4")
            self.assertEqual(digest(self.program), before, "a download alone replaces nothing")
            app.click(app.find(".settings-close"))

            open_new_book(app, "Night Ferry")
            editor = app.find(".manuscript .wyst-editor")
            app.click(editor)
            app.type_text(editor, "The crossing took all night.")
            # The corner comes back once the typing state ends.
            app.wait_for("!document.querySelector('.book-stage.typing') && "
                         "getComputedStyle(document.querySelector('[data-update-corner]')).opacity === '1'",
                         timeout=20)
            app.click(app.find("[data-update-corner]"))
            app.wait_for("!!document.querySelector('[data-update-card].visible')")
            [first] = app.program_pids()
            app.click(app.find("[data-update-install]"))
            self.assertEqual(app.wait_exit(30), 0, app.log_text()[-3000:])

            books = list(self.profile.library.glob("*.tansel"))
            self.assertEqual(len(books), 1)
            texts = "".join(change["text"] for change in saved_changes(books[0]))
            self.assertIn("The crossing took all night.", texts)
            self.assertEqual(self.program.read_bytes(), self.releases.next_program.read_bytes())
            self.assertTrue(os.access(self.program, os.X_OK))

            def relaunched():
                # Starting, the new program spawns the web view's helpers: until a spawned child
                # runs its own file it is a copy of the program, so one is waited for alone.
                others = [p for p in app.program_pids() if p != first]
                try:
                    alone = len(others) == 1 and os.readlink(f"/proc/{others[0]}/exe") == str(self.program)
                except OSError:  # it ended meanwhile
                    alone = False
                return others if alone else None

            again = app.wait_until(relaunched, timeout=20)
            with open(f"/proc/{again[0]}/cmdline", "rb") as cmdline:
                self.assertIn(b"--automation", cmdline.read().split(b"\0"))
            # The new program reopens the book: its opening keeps a further backup copy.
            backups = self.profile.data_folder / "backups"
            app.wait_until(lambda: len(list(backups.rglob("*.tansel"))) >= 2, timeout=30)
            os.kill(again[0], signal.SIGKILL)

        with Session(profile=self.profile, binary=self.program, extra_env=self.env) as app:
            app.wait_loaded()
            app.wait_for(MOUNTED, timeout=20)
            self.assertEqual(app.invoke("app_version"), "0.3.4")


if __name__ == "__main__":
    unittest.main()
