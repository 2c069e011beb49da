"""Runs every tests/e2e/test_*.py and ends with one line "N passed, N failed".

Each test class runs in its own process (a class shares one program between its tests), a few at
a time: every session has its own Xvfb, home folder and driver port, so classes do not meet.
TANSEL_E2E_WORKERS sets how many run at once; TANSEL_TEST_FILTER keeps the classes whose
"module.Class" name contains it. `run.py --class module.Class` runs one class.
"""

import os
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here))


def discover() -> unittest.TestSuite:
    return unittest.defaultTestLoader.discover(str(here), pattern="test_*.py", top_level_dir=str(here))


def test_cases(suite: unittest.TestSuite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from test_cases(item)
        else:
            yield item


def class_names() -> list[str]:
    names: list[str] = []
    for case in test_cases(discover()):
        # A module that cannot be imported shows up as a failed loader case: run it alone so its
        # error is reported.
        name = f"{type(case).__module__}.{type(case).__qualname__}"
        if isinstance(case, unittest.loader._FailedTest):  # type: ignore[attr-defined]
            name = case._testMethodName
        if name not in names:
            names.append(name)
    wanted = os.environ.get("TANSEL_TEST_FILTER", "")
    return [name for name in names if wanted in name]


def run_one_class(name: str) -> int:
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    for case, _ in result.failures + result.errors:
        print(f"failed: {case.id()}")
    for case in result.unexpectedSuccesses:
        print(f"failed: {case.id()} (passed where a failure was expected)")
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def run_in_process(name: str) -> tuple[str, str, int, int, float]:
    started = time.monotonic()
    done = subprocess.run([sys.executable, str(Path(__file__).resolve()), "--class", name],
                          cwd=here, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    output = done.stdout
    passed, failed = 0, 1
    lines = output.strip().splitlines()
    if lines and lines[-1].endswith(" failed"):
        words = lines[-1].split()
        passed, failed = int(words[0]), int(words[2])
    elif done.returncode == 0:
        failed = 0
    return name, output, passed, failed, time.monotonic() - started


def run_all() -> int:
    workers = int(os.environ.get("TANSEL_E2E_WORKERS", "6"))
    passed = failed = 0
    with ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        for name, output, p, f, seconds in pool.map(run_in_process, class_names()):
            print(f"-- {name} ({seconds:.0f} s)")
            print(output, end="" if output.endswith("\n") else "\n", flush=True)
            if f and "\nfailed: " not in "\n" + output:
                print(f"failed: {name} (ended without its report)")
            passed += p
            failed += f
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--class":
        sys.exit(run_one_class(sys.argv[2]))
    sys.exit(run_all())
