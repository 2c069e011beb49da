"""The assistant with the real window: an AI client built on the official MCP SDK talks to the
endpoint over HTTP and through `tansel --mcp`, and the page's assistant store answers from the
books the writer granted."""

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

from tansel_e2e import BINARY, MOUNTED, Session

CLIENT = Path(__file__).with_name("mcp_sdk_client.mjs")
INSTRUCTIONS = (
    "Tansel is a writing app for novelists. The writer chose which books and which rights are "
    "visible to you: only what you are shown exists for you, and nothing here changes their "
    "books. Use the tools to read what they allow, and say so plainly when something is not "
    "available.")
STOPPED = {"content": [{"type": "text", "text": "Tansel stopped the assistant connection"}], "isError": True}

# Records each mcp://request as it arrived and leaves the tool "hold" waiting; every other
# request goes on to the page's own assistant store.
HOOK = """
window.__mcpSeen = [];
const deliver = window.__tanselEvent;
window.__tanselEvent = (name, payload) => {
  if (name === "mcp://request") {
    window.__mcpSeen.push(JSON.stringify(payload));
    if (payload.name === "hold") return true;
  }
  return deliver ? deliver(name, payload) : false;
};
"""

# Runs an async script body with `T` bound to the automation hook.
def run(app: Session, body: str, *args):
    outcome = app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const T = window.__tanselTest;"
        f"(async () => {{ {body} }})().then(done, (e) => done({{ error: String(e) }}));", *args)
    if isinstance(outcome, dict) and "error" in outcome:
        raise AssertionError(outcome["error"])
    return outcome


# Makes a book whose text is a chapter of the given title holding the paragraphs; it stays open.
MAKE_BOOK = """
const [title, chapter, paragraphs] = arguments;
const entry = await T.app.library.create(title);
const open = await T.app.library.openBook(entry.id);
const engine = open.engine;
for (const block of [...engine.children]) engine.delete(block);
const place = engine.insertPending("region", { regionType: "chapter", text: chapter });
for (const text of paragraphs) engine.insertPending("paragraph", { delta: [{ insert: text }] }, place.id);
await engine.transact(() => undefined);
return { id: entry.id, place: place.uid ?? place.id };
"""

# Ticks the books for the assistant, grants reading and searching, and turns it on.
GRANT = """
const mcp = T.app.mcp;
for (const id of arguments[0]) mcp.setBookVisible(id, true);
mcp.setRight("text", true);
mcp.setRight("search", true);
await mcp.setEnabled(true);
return mcp.info;
"""

CLOSE = "await T.app.library.closeBook(); return null;"

# Opens a new book holding a chapter of the paragraphs, then a scene with nothing in it.
MAKE_LONG_BOOK = """
const entry = await T.app.library.create("Long");
const open = await T.app.library.openBook(entry.id);
const engine = open.engine;
for (const block of [...engine.children]) engine.delete(block);
const chapter = engine.insertPending("region", { regionType: "chapter", text: "The Storm" });
for (const text of arguments[0]) engine.insertPending("paragraph", { delta: [{ insert: text }] }, chapter.id);
const scene = engine.insertPending("region", { regionType: "scene", text: "" });
await engine.transact(() => undefined);
return { id: entry.id, chapter: chapter.uid ?? chapter.id, scene: scene.uid ?? scene.id };
"""


def tree_bytes(*folders: Path) -> dict:
    """Every file below the folders, with its bytes."""
    return {str(path): path.read_bytes() for folder in folders if folder.exists()
            for path in sorted(folder.rglob("*")) if path.is_file()}


def text_of(result: dict) -> str:
    return result["content"][0]["text"]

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
    def test_an_sdk_client_reads_the_granted_books_and_a_closed_book_stays_untouched(self):
        with Session() as app:
            app.wait_for(MOUNTED, timeout=20)
            app.execute(HOOK)
            harbour = run(app, MAKE_BOOK, "The Harbour", "The Storm", ["Rain came sideways."])
            run(app, CLOSE)
            closed = run(app, MAKE_BOOK, "Closed book", "The Mill", ["Flour in the air.", "The second paragraph."])
            run(app, CLOSE)
            info = run(app, GRANT, [harbour["id"], closed["id"]])
            self.assertEqual(info["url"], f"http://127.0.0.1:{info['port']}/mcp")
            self.assertEqual(info["command"], [str(BINARY.resolve()), "--mcp"])
            stored = json.loads((app.profile.data_folder / "mcp.json").read_text())
            self.assertEqual(stored, {"port": info["port"], "token": info["token"]})
            self.assertEqual((app.profile.data_folder / "mcp.json").stat().st_mode & 0o777, 0o600)
            self.assertEqual((app.profile.data_folder / "mcp-token").stat().st_mode & 0o777, 0o600)

            # No book is open: every answer comes from reading the closed books' files, which
            # makes no backup copy, so their files, the index and the backups stay as they are.
            data = app.profile.data_folder
            untouched = (app.profile.library, data / "journal", data / "backups")
            before = tree_bytes(*untouched)
            index_before = (data / "library.json").read_bytes()
            read = {"name": "read_place", "arguments": {"book": closed["id"], "place": closed["place"]}}
            out = sdk_client("http", info["url"], info["token"], calls=[
                {"name": "list_books"},
                {"name": "get_outline", "arguments": {"book": closed["id"]}},
                {"name": "get_stats", "arguments": {"book": closed["id"]}},
                {"name": "get_outline", "arguments": {"book": "no-such-book"}},
                {"name": "read_place", "arguments": {"book": closed["id"], "place": closed["place"], "from": -1}},
                {"name": "search", "arguments": {"book": closed["id"], "query": "FLOUR"}},
                *[read] * 20,
            ])
            self.assertNotIn("error", out)
            self.assertEqual(out["server"], {"name": "Tansel", "version": "0.3.3"})
            self.assertEqual(out["instructions"], INSTRUCTIONS)
            self.assertEqual([tool["name"] for tool in out["tools"]], ["list_books", "get_outline", "read_place", "search"])
            self.assertTrue(out["tools"][0]["description"].startswith("Tansel is a novel-writing app."))
            listed, outline, stats, no_book, bad_from, found, *reads = out["calls"]
            self.assertEqual([(book["id"], book["title"], book["words"]) for book in json.loads(text_of(listed))],
                             [(harbour["id"], "The Harbour", 3), (closed["id"], "Closed book", 7)])
            self.assertEqual(json.loads(text_of(outline))["places"][0]["id"], closed["place"])
            self.assertEqual(stats, {"content": [{"type": "text", "text": "Unknown tool: get_stats"}], "isError": True})
            self.assertEqual(no_book, {"content": [{"type": "text", "text": "No such book."}], "isError": True})
            self.assertEqual(text_of(bad_from), 'Invalid argument "from": must be at least 0.')
            self.assertEqual(json.loads(text_of(found))["passages"][0]["snippet"], "Flour in the air.")
            self.assertEqual({text_of(result) for result in reads}, {
                "### Chapter 1 · The Mill\n\nFlour in the air.\n\nThe second paragraph.\n\n"
                "[Paragraphs 0 to 2 of 3. End of the place.]"})
            self.assertEqual(tree_bytes(*untouched), before, "the closed book's files changed")
            self.assertTrue(any(str(data / "backups") in name for name in before), "no backup to keep")
            self.assertEqual((data / "library.json").read_bytes(), index_before)
            log = run(app, "return T.app.mcp.log.map((entry) => [entry.client, entry.tool, entry.text]);")
            self.assertEqual(log[:6], [
                ["sdk e2e client", "list_books", "listed the visible books"],
                ["sdk e2e client", "get_outline", "read the plan of « Closed book »"],
                ["sdk e2e client", "get_stats", "asked for an unknown tool (get_stats)"],
                ["sdk e2e client", "get_outline", "asked for a book that is not available"],
                ["sdk e2e client", "read_place", "asked for something that could not be done"],
                ["sdk e2e client", "search", "searched « FLOUR » in « Closed book »"]])
            self.assertEqual(log[6:], [["sdk e2e client", "read_place", "read « Chapter 1 · The Mill »"]] * 20)

            seen = app.execute("return window.__mcpSeen")
            self.assertEqual(seen[0], json.dumps({"id": json.loads(seen[0])["id"], "kind": "list",
                                                  "client": "sdk e2e client"}, separators=(",", ":")))
            self.assertEqual(list(json.loads(seen[2])), ["id", "kind", "name", "arguments", "client"])

            # The rights decide the tools; the open book is read live, page by page.
            thousand = " ".join(["word"] * 1000)
            long = run(app, MAKE_LONG_BOOK, [thousand] * 12)
            untouched_book = run(app, "return (await T.app.library.create('Untouched')).id;")
            run(app, """
                const mcp = T.app.mcp;
                for (const id of arguments[0]) mcp.setBookVisible(id, true);
                mcp.setRight("search", false);
                mcp.setRight("stats", true);
                return null;""", [long["id"], untouched_book])
            chapter = {"book": long["id"], "place": long["chapter"]}
            out = sdk_client("http", info["url"], info["token"], calls=[
                {"name": "search", "arguments": {"book": long["id"], "query": "word"}},
                {"name": "read_place", "arguments": {**chapter, "from": 2.5}},
                {"name": "read_place", "arguments": {**chapter, "from": 13}},
                {"name": "read_place", "arguments": chapter},
                {"name": "read_place", "arguments": {**chapter, "from": 9}},
                {"name": "read_place", "arguments": {"book": long["id"], "place": long["scene"]}},
                {"name": "get_stats", "arguments": {"book": untouched_book}},
            ])
            self.assertNotIn("error", out)
            self.assertEqual([tool["name"] for tool in out["tools"]], ["list_books", "get_outline", "read_place", "get_stats"])
            search, fraction, past, first, rest, empty, stats = out["calls"]
            self.assertEqual(search, {"content": [{"type": "text", "text": "Unknown tool: search"}], "isError": True})
            self.assertEqual(fraction, {"content": [{"type": "text", "text": 'Invalid argument "from": expected an integer.'}],
                                        "isError": True})
            self.assertEqual(past, {"content": [{"type": "text", "text":
                '"from" is past the end: this place has 13 paragraphs, so from must be between 0 and 12.'}], "isError": True})
            self.assertEqual(text_of(first).split("\n\n"), ["### Chapter 1 · The Storm", *[thousand] * 8,
                "[Paragraphs 0 to 8 of 13. The place continues: call read_place again with from=9.]"])
            self.assertEqual(text_of(rest).split("\n\n"), [*[thousand] * 4, "[Paragraphs 9 to 12 of 13. End of the place.]"])
            self.assertEqual(text_of(empty), "[This place is empty.]")
            stats_value = json.loads(text_of(stats))
            self.assertEqual({key: stats_value[key] for key in ("book", "writingDays", "firstDay", "wordsPerDay")},
                             {"book": "Untouched", "writingDays": 0, "firstDay": None, "wordsPerDay": {}})
            run(app, CLOSE)

            # Through the bridge, with one book visible: the open book is read live, its text
            # typed a moment ago included.
            run(app, """
                for (const id of arguments[1]) T.app.mcp.setBookVisible(id, false);
                const open = await T.app.library.openBook(arguments[0]);
                const place = open.engine.children.find((block) => block.type === "region");
                open.engine.insertPending("paragraph", { delta: [{ insert: "Words typed just now." }] }, place.id);
                await open.engine.transact(() => undefined);
                return null;""", harbour["id"], [closed["id"], long["id"], untouched_book])
            out = sdk_client("stdio", str(BINARY), env=app.profile.env(), calls=[
                {"name": "list_books"},
                {"name": "get_outline", "arguments": {"book": harbour["id"]}},
                {"name": "get_outline", "arguments": {"book": closed["id"]}},
                {"name": "read_place", "arguments": {"book": harbour["id"], "place": harbour["place"]}}])
            self.assertNotIn("error", out)
            self.assertEqual(out["instructions"], INSTRUCTIONS)
            listed, outline, unticked, live = out["calls"]
            self.assertEqual([(book["id"], book["words"]) for book in json.loads(text_of(listed))], [(harbour["id"], 7)])
            self.assertEqual(json.loads(text_of(outline)), {"book": "The Harbour", "words": 7, "goal": None, "places": [
                {"id": harbour["place"], "type": "Chapter", "number": "1", "title": "The Storm", "depth": 0, "words": 7,
                 "goal": None}]})
            self.assertEqual(unticked, {"content": [{"type": "text", "text": "No such book."}], "isError": True})
            self.assertEqual(text_of(live), "### Chapter 1 · The Storm\n\nRain came sideways.\n\nWords typed just now.\n\n"
                                            "[Paragraphs 0 to 2 of 3. End of the place.]")

    def test_stop_ends_every_waiter_and_a_late_answer_reaches_nothing(self):
        with Session() as app:
            app.wait_for(MOUNTED, timeout=20)
            app.execute(HOOK)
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
            self.assertEqual(waiting["calls"][0], STOPPED)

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
            by_hand = {"content": [{"type": "text", "text": "answered by hand"}]}
            self.assertIsNone(app.invoke("mcp_respond", {"id": held["id"], "result": STOPPED}))
            self.assertIsNone(app.invoke("mcp_respond", {"id": fresh["id"], "result": by_hand}))
            thread.join(60)
            self.assertEqual(answered["calls"], [by_hand])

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
            app.wait_for(MOUNTED, timeout=20)
            app.execute(HOOK)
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


if __name__ == "__main__":
    unittest.main()
