"""The assistant's endpoint with the real window: an AI client built on the official MCP SDK
talks to it over HTTP and through `tansel --mcp`, and the page answers the relayed requests."""

import http.client
import json
import os
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from tansel_e2e import BINARY, ROOT, Session

CLIENT = Path(__file__).with_name("mcp_sdk_client.mjs")
OUTLINE = {"content": [{"type": "text", "text": "Part One\n  Chapter 1: The Harbour\n    Scene: Dawn"}]}
BOOKS = {"content": [{"type": "text", "text": "[{\"id\":\"b1\",\"title\":\"The Harbour\"}]"}]}
TOOLS = {"tools": [
    {"name": "list_books", "description": "The visible books.", "inputSchema": {"type": "object"}},
    {"name": "get_outline", "description": "A book's outline.", "inputSchema": {"type": "object"}},
]}
INSTRUCTIONS = (
    "Tansel is a writing app for novelists. The writer chose which books and which rights are "
    "visible to you: only what you are shown exists for you, and nothing here changes their "
    "books. Use the tools to read what they allow, and say so plainly when something is not "
    "available.")

# Stands in for the page's assistant store: records each mcp://request as it arrived and
# answers it with mcp_respond, except the tool "hold", which is left waiting.
HOOK = """
const answers = arguments[0];
window.__mcpSeen = [];
const deliver = window.__tanselEvent;
window.__tanselEvent = (name, payload) => {
  if (name === "mcp://request") {
    window.__mcpSeen.push(JSON.stringify(payload));
    const result = payload.kind === "list" ? answers.list : answers[payload.name];
    if (result !== undefined) window.__tanselShell.invoke("mcp_respond", { id: payload.id, result });
    return true;
  }
  return deliver ? deliver(name, payload) : false;
};
"""


def sdk_client(*args: str, calls: list, env: dict | None = None, timeout: float = 90) -> dict:
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
        json.dump(calls, file)
    try:
        done = subprocess.run(["node", str(CLIENT), *args, file.name], capture_output=True, text=True,
                              timeout=timeout, env={**os.environ, **(env or {})})
        return json.loads(done.stdout)
    finally:
        os.unlink(file.name)


def post(port: int, token: str, body: dict, connection: http.client.HTTPConnection | None = None):
    own = connection or http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    own.request("POST", "/mcp", json.dumps(body), {
        "Authorization": f"Bearer {token}", "Content-Type": "application/json",
        "Accept": "application/json, text/event-stream"})
    reply = own.getresponse()
    return reply.status, reply.read()


class AssistantEndpointTest(unittest.TestCase):
    def test_an_sdk_client_reaches_the_window_over_http(self):
        with Session() as app:
            app.wait_loaded()
            app.execute(HOOK, {"list": TOOLS, "list_books": BOOKS, "get_outline": OUTLINE})
            info = app.invoke("mcp_start")
            self.assertEqual(info["url"], f"http://127.0.0.1:{info['port']}/mcp")
            self.assertEqual(info["command"], [str(BINARY.resolve()), "--mcp"])
            stored = json.loads((app.profile.data_folder / "mcp.json").read_text())
            self.assertEqual(stored, {"port": info["port"], "token": info["token"]})
            self.assertEqual((app.profile.data_folder / "mcp.json").stat().st_mode & 0o777, 0o600)
            self.assertEqual((app.profile.data_folder / "mcp-token").stat().st_mode & 0o777, 0o600)

            out = sdk_client("http", info["url"], info["token"],
                             calls=[{"name": "get_outline", "arguments": {"book": "b1"}},
                                    {"name": "list_books"}])
            self.assertNotIn("error", out)
            self.assertEqual(out["server"], {"name": "Tansel", "version": "0.3.3"})
            self.assertEqual(out["instructions"], INSTRUCTIONS)
            self.assertEqual(out["tools"], TOOLS["tools"])
            self.assertEqual(out["calls"], [OUTLINE, BOOKS])

            seen = [json.loads(text) for text in app.execute("return window.__mcpSeen")]
            texts = app.execute("return window.__mcpSeen")
            self.assertEqual(texts[0], json.dumps({"id": seen[0]["id"], "kind": "list",
                                                   "client": "sdk e2e client"}, separators=(",", ":")))
            self.assertEqual(texts[1], json.dumps({"id": seen[1]["id"], "kind": "call", "name": "get_outline",
                                                   "arguments": {"book": "b1"}, "client": "sdk e2e client"},
                                                  separators=(",", ":")))
            self.assertEqual(list(seen[2]), ["id", "kind", "name", "client"])

    def test_stop_ends_every_waiter_and_a_late_answer_reaches_nothing(self):
        with Session() as app:
            app.wait_loaded()
            app.execute(HOOK, {"list": TOOLS})
            info = app.invoke("mcp_start")
            waiting = {}
            thread = threading.Thread(target=lambda: waiting.update(
                sdk_client("http", info["url"], info["token"], calls=[{"name": "hold"}, {"name": "hold"}])))
            thread.start()
            app.wait_until(lambda: len(app.execute("return window.__mcpSeen")) >= 2, timeout=30)
            held = json.loads(app.execute("return window.__mcpSeen")[-1])
            self.assertIsNone(app.invoke("mcp_stop"))
            self.assertFalse((app.profile.data_folder / "mcp.json").exists())
            thread.join(60)
            stopped = {"content": [{"type": "text", "text": "Tansel stopped the assistant connection"}],
                       "isError": True}
            self.assertEqual(waiting["calls"][0], stopped)

            again = app.invoke("mcp_start")
            self.assertEqual(again["token"], info["token"])
            app.execute("window.__mcpSeen.length = 0")
            answered = {}
            thread = threading.Thread(target=lambda: answered.update(
                sdk_client("http", again["url"], again["token"], calls=[{"name": "hold"}])))
            thread.start()
            app.wait_until(lambda: len(app.execute("return window.__mcpSeen")) >= 2, timeout=30)
            fresh = json.loads(app.execute("return window.__mcpSeen")[-1])
            self.assertGreater(fresh["id"], held["id"])
            # The answer meant for the stopped endpoint's request reaches nothing.
            self.assertIsNone(app.invoke("mcp_respond", {"id": held["id"], "result": BOOKS}))
            self.assertIsNone(app.invoke("mcp_respond", {"id": fresh["id"], "result": OUTLINE}))
            thread.join(60)
            self.assertEqual(answered["calls"], [OUTLINE])

    def test_a_new_token_refuses_the_old_one_on_an_open_connection(self):
        with Session() as app:
            app.wait_loaded()
            info = app.invoke("mcp_start")
            ping = {"jsonrpc": "2.0", "id": 1, "method": "ping"}
            kept = http.client.HTTPConnection("127.0.0.1", info["port"], timeout=10)
            self.assertEqual(post(info["port"], info["token"], ping, kept)[0], 200)
            renewed = app.invoke("mcp_regenerate_token")
            self.assertNotEqual(renewed["token"], info["token"])
            self.assertEqual((app.profile.data_folder / "mcp-token").read_text(), renewed["token"])
            self.assertEqual(json.loads((app.profile.data_folder / "mcp.json").read_text()),
                             {"port": info["port"], "token": renewed["token"]})
            status, body = post(info["port"], info["token"], ping, kept)
            self.assertEqual(status, 401)
            self.assertEqual(len(body), 103)
            self.assertEqual(post(info["port"], renewed["token"], ping, kept)[0], 200)
            self.assertEqual(app.invoke("mcp_info"), renewed)

    def test_quitting_with_a_connected_client_ends_promptly(self):
        with Session() as app:
            app.wait_loaded()
            app.execute(HOOK, {"list": TOOLS})
            info = app.invoke("mcp_start")
            idle = socket.create_connection(("127.0.0.1", info["port"]))
            waiting = threading.Thread(target=lambda: sdk_client(
                "http", info["url"], info["token"], calls=[{"name": "hold"}]), daemon=True)
            waiting.start()
            app.wait_until(lambda: len(app.execute("return window.__mcpSeen")) >= 2, timeout=30)
            started = time.monotonic()
            app.execute("setTimeout(() => window.__tanselShell.invoke('window_destroy'), 50);")
            self.assertEqual(app.wait_exit(15), 0, "the program did not end well")
            self.assertLess(time.monotonic() - started, 10)
            self.assertFalse((app.profile.data_folder / "mcp.json").exists())
            idle.close()

    def test_an_sdk_client_through_the_bridge(self):
        with Session() as app:
            app.wait_loaded()
            app.execute(HOOK, {"list": TOOLS, "list_books": BOOKS, "get_outline": OUTLINE})
            app.invoke("mcp_start")
            out = sdk_client("stdio", str(BINARY), calls=[{"name": "list_books"},
                                                           {"name": "get_outline", "arguments": {"book": "b1"}}],
                             env=app.profile.env())
            self.assertNotIn("error", out)
            self.assertEqual(out["tools"], TOOLS["tools"])
            self.assertEqual(out["calls"], [BOOKS, OUTLINE])


if __name__ == "__main__":
    unittest.main()
