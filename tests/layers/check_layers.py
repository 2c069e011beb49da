#!/usr/bin/env python3
"""The back end's layers, read from the sources: every target's sources as its CMakeLists.txt lists
them, and every #include of a project header. Fails, naming the file, when

- a file includes a header of a target that its own target does not depend on (directly or
  through its dependencies), or
- the targets' dependencies form a cycle, or
- a target depends on one that the table FORBIDDEN keeps it from.

Usage: check_layers.py [source root]   (the repository's src/ by default)
"""

import re
import sys
from pathlib import Path

# Arrows that the dependencies could allow but the design does not, with the reason.
FORBIDDEN = {
    ("platform", "core"): "the operating-system layer sits below core; it may use only the error type",
    ("import", "library"): "manuscripts are read through the ZIP layer (archive), not the library's book files",
}

LIBRARY = re.compile(r"tansel_library\(\s*(\w+)(.*?)\)\s*$", re.S | re.M)
ADD_LIBRARY = re.compile(r"add_library\(\s*tansel_(\w+)\s+STATIC\s+([^)]*)\)")
LINK = re.compile(r"target_link_libraries\(\s*tansel_(\w+)\s+(?:PUBLIC|PRIVATE)\s+([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_targets(src: Path):
    """The targets: name -> (folder, sources, dependencies among the project's targets)."""
    targets = {}
    for listing in sorted(src.glob("*/CMakeLists.txt")):
        text = re.sub(r"#[^\n]*", "", listing.read_text())
        folder = listing.parent
        for name, body in LIBRARY.findall(text):
            sources, _, deps = body.partition("DEPS")
            files = [folder / word for word in sources.split() if word.endswith(".cpp")]
            targets[name] = (folder, files, {d[len("tansel_"):] for d in deps.split() if d.startswith("tansel_")})
        for name, words in ADD_LIBRARY.findall(text):
            targets[name] = (folder, [folder / w for w in words.split() if w.endswith(".cpp")], set())
        for name, words in LINK.findall(text):
            if name in targets:
                targets[name][2].update(d[len("tansel_"):] for d in words.split() if d.startswith("tansel_"))
    return targets


def owner_of(src: Path, targets):
    """Maps each source and header under src/ to its target: a header belongs with its .cpp, else
    with the target whose sources share its folder (the one named after it first), else with the nearest enclosing folder's."""
    owners, by_dir = {}, {}
    for name, (_, files, _) in targets.items():
        for file in files:
            owners[file.resolve()] = name
            owners[file.with_suffix(".h").resolve()] = name
            folder = file.resolve().parent
            if folder not in by_dir or folder.name == name:
                by_dir[folder] = name
    for file in src.rglob("*"):
        if file.suffix in (".h", ".cpp") and file.resolve() not in owners:
            folder = file.resolve().parent
            while folder not in by_dir and folder != src.resolve():
                folder = folder.parent
            if folder in by_dir:
                owners[file.resolve()] = by_dir[folder]
    return owners


def reachable(targets, start):
    seen, todo = set(), [start]
    while todo:
        for dep in targets.get(todo.pop(), (None, None, set()))[2]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def find_cycle(targets):
    state, path = {}, []

    def visit(name):
        state[name] = "open"
        path.append(name)
        for dep in sorted(targets[name][2]):
            if dep not in targets:
                continue
            if state.get(dep) == "open":
                return path[path.index(dep):] + [dep]
            if dep not in state and (cycle := visit(dep)):
                return cycle
        state[name] = "done"
        path.pop()
        return None

    for name in sorted(targets):
        if name not in state and (cycle := visit(name)):
            return cycle
    return None


def check(src: Path) -> list[str]:
    targets = read_targets(src)
    owners = owner_of(src, targets)
    problems = []
    if cycle := find_cycle(targets):
        problems.append("the targets depend on each other in a cycle: " + " -> ".join(f"tansel_{t}" for t in cycle))
    for (a, b), why in FORBIDDEN.items():
        if a in targets and b in reachable(targets, a):
            problems.append(f"tansel_{a} depends on tansel_{b}: {why}")
    for file, owner in sorted(owners.items()):
        if not file.is_file():
            continue
        allowed = reachable(targets, owner)
        for header in INCLUDE.findall(file.read_text(errors="replace")):
            target = owners.get((src / header).resolve())
            if target and target != owner and target not in allowed:
                problems.append(f"{file.relative_to(src.resolve())} (tansel_{owner}) includes {header} "
                                f"of tansel_{target}, which tansel_{owner} does not depend on")
    return problems


def main() -> int:
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src").resolve()
    problems = check(src)
    for problem in problems:
        print(problem)
    if not read_targets(src):
        print(f"no targets found under {src}")
        return 1
    print(f"{len(read_targets(src))} targets checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
