"""The command manifests against both sides: the front end's committed table and its calls, and
the C++ command bodies. Each check passes on the tree and fails, naming the command, on a copy
with one command taken out of one side."""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("TANSEL_BUILD_DIR", ROOT / "build"))
SCRIPT = ROOT / "scripts" / "commands.py"


def run(*args, root=ROOT):
    return subprocess.run([sys.executable, str(SCRIPT), *args, "--root", str(root)],
                          capture_output=True, text=True)


class Copy:
    """The manifests, the front end's sources and the command bodies, in a temporary folder."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        for manifest in ROOT.glob("src/*/commands.json"):
            self.put(manifest.relative_to(ROOT))
        self.put(Path("src/app/command_types.json"))
        shutil.copytree(ROOT / "ui/src", self.root / "ui/src")

    def put(self, relative):
        (self.root / relative).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(ROOT / relative, self.root / relative)

    def drop_from_manifest(self, relative, name):
        path = self.root / relative
        data = json.loads(path.read_text())
        data["commands"] = [c for c in data["commands"] if c["name"] != name]
        path.write_text(json.dumps(data))

    def edit(self, relative, change):
        path = self.root / relative
        path.write_text(change(path.read_text()))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.folder.cleanup()


class FrontEndSide(unittest.TestCase):
    def test_the_tree_agrees(self):
        checked = run("check")
        self.assertEqual(checked.returncode, 0, checked.stderr)

    def test_a_command_taken_out_of_a_manifest(self):
        with Copy() as copy:
            copy.drop_from_manifest("src/library/commands.json", "book_rename")
            checked = run("check", root=copy.root)
        self.assertEqual(checked.returncode, 1)
        self.assertIn("book_rename is in the table but in no manifest", checked.stderr)
        self.assertIn("ui/src/backend/backend.ts calls book_rename, which no manifest declares",
                      checked.stderr)

    def test_a_command_taken_out_of_the_table(self):
        with Copy() as copy:
            copy.edit("ui/src/backend/commands.ts",
                      lambda text: re.sub(r"^  journal_trim: \{ body.*\n", "", text, flags=re.M))
            checked = run("check", root=copy.root)
        self.assertEqual(checked.returncode, 1)
        self.assertIn("journal_trim is in a manifest but not in the table", checked.stderr)

    def test_a_call_of_a_command_that_no_manifest_has(self):
        with Copy() as copy:
            copy.edit("ui/src/app/library.svelte.ts",
                      lambda text: text + '\nexport const unheard = () => call("book_unheard_of");\n')
            checked = run("check", root=copy.root)
        self.assertEqual(checked.returncode, 1)
        self.assertIn("ui/src/app/library.svelte.ts calls book_unheard_of, which no manifest declares",
                      checked.stderr)

    def test_refused_manifests(self):
        cases = [
            ("an unknown argument type", "src/journal/commands.json",
             lambda d: d["commands"][1]["args"].update(id="path"), "unknown type 'path' of id"),
            ("a raw body with named arguments", "src/journal/commands.json",
             lambda d: d["commands"][0].update(args={"id": "text"}), "a raw body carries no named"),
            ("a command declared twice", "src/export/commands.json",
             lambda d: d["commands"].append({"name": "book_open", "answer": "raw"}),
             "book_open is declared in src/export/commands.json too"),
            ("a shell command not granted", "src/shell/commands.json",
             lambda d: d["commands"].append({"name": "process_exit", "answer": "null"}),
             "process_exit is not granted"),
        ]
        for title, relative, change, message in cases:
            with self.subTest(title), Copy() as copy:
                path = copy.root / relative
                data = json.loads(path.read_text())
                change(data)
                path.write_text(json.dumps(data))
                checked = run("check", root=copy.root)
                self.assertEqual(checked.returncode, 1)
                self.assertIn(message, checked.stderr)


def compile_command(source):
    """The build's own compile command of a source, as a list, without its output."""
    for entry in json.loads((BUILD / "compile_commands.json").read_text()):
        if Path(entry["file"]).resolve() == source.resolve():
            words = shlex.split(entry["command"])
            out = words.index("-o")
            del words[out:out + 2]
            return [w for w in words if w not in ("-c", str(source))], entry["directory"]
    raise AssertionError(f"{source} is not in the build's compile commands")


class CppSide(unittest.TestCase):
    """A body defined for a command that its manifest does not declare does not compile."""

    def compiles(self, generated):
        words, directory = compile_command(ROOT / "src/app/library_commands.cpp")
        words = [w.replace(str(BUILD / "generated"), str(generated)) for w in words]
        words = [w for w in words if w != "/usr/bin/ccache"]
        return subprocess.run([*words, "-fsyntax-only", str(ROOT / "src/app/library_commands.cpp")],
                              cwd=directory, capture_output=True, text=True)

    def test_a_command_taken_out_of_its_manifest(self):
        with Copy() as copy, tempfile.TemporaryDirectory() as generated:
            self.assertEqual(run("cpp-app", generated, root=copy.root).returncode, 0)
            self.assertEqual(self.compiles(Path(generated)).returncode, 0)
            copy.drop_from_manifest("src/library/commands.json", "book_rename")
            shutil.rmtree(generated)
            self.assertEqual(run("cpp-app", generated, root=copy.root).returncode, 0)
            compiled = self.compiles(Path(generated))
        self.assertNotEqual(compiled.returncode, 0)
        self.assertIn("book_rename", compiled.stderr)


if __name__ == "__main__":
    unittest.main()
