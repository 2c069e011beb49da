#!/usr/bin/env python3
"""A loopback update server for the updater's tests: serves the files of one folder over
plain HTTP on 127.0.0.1, answers 500 to everything while the folder holds a file named
".broken", and ends by itself after
its lifetime so that a failed test never leaves it running. Prints its port on the first line.

    update_server.py FOLDER [--lifetime SECONDS]
"""

import argparse
import functools
import http.server
import sys
import threading
from pathlib import Path


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 - the library's name
        if (Path(self.directory) / ".broken").exists():
            self.send_error(500, "the update server is broken")
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--lifetime", type=float, default=120)
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    threading.Timer(options.lifetime, server.shutdown).start()
    server.serve_forever()
    sys.exit(0)


if __name__ == "__main__":
    main()
