"""The assistant's settings section in the real window: turned on from the explanation, it copies
a configuration through the system clipboard with which an AI client built on the MCP SDK starts
`tansel --mcp`; the client's read then shows in the section's journal, and the client as
connected."""

import json
import os
import tempfile
import unittest

from tansel_e2e import BINARY, CONTROL, MOUNTED, Session
from test_assistant_endpoint import run, sdk_client, text_of

# Pastes the system clipboard with the real keys into a fresh text box and answers its text.
PASTE_BOX = """
document.getElementById('pasted')?.remove();
const box = document.createElement('textarea');
box.id = 'pasted';
document.body.append(box);
box.focus();
"""
# The folds' transitions have run: what they show can be clicked.
SETTLED = "document.getAnimations().length === 0"
PASTED = "return document.getElementById('pasted')?.value || null"


def text(app: Session, css: str) -> str:
    return app.execute("return document.querySelector(arguments[0]).textContent.trim()", css)


def pasted(app: Session) -> str:
    app.execute(PASTE_BOX)
    app.key_chord(CONTROL, "v")
    return app.wait_until(lambda: app.execute(PASTED), timeout=10)


def folded(name: str) -> str:
    """The fold is inert and, once its transition has run, takes no height."""
    return (f"(() => {{ const fold = document.querySelector('[data-fold={name}]'); "
            "return fold.inert && fold.getBoundingClientRect().height === 0; })()")


class AssistantPageTest(unittest.TestCase):
    def test_the_page_turns_the_assistant_on_and_its_copied_configuration_reaches_the_bridge(self):
        with Session() as app:
            app.wait_for(MOUNTED, timeout=20)
            book = run(app, "const entry = await T.app.library.create('The Harbour'); return entry.id;")
            app.key_chord(CONTROL, ",")
            app.wait_for("!!document.querySelector('.settings-sheet')")
            app.click(app.find(".settings-section[data-section=assistant]"))
            app.wait_for("document.querySelector('[data-fold=turn-on]')?.inert === false")
            app.wait_for(SETTLED)
            self.assertTrue(app.execute(f"return {folded('settings')}"))

            # The writer reads down to the button: turning on then scrolls back up first.
            app.execute("document.querySelector('[data-action=turn-on]').scrollIntoView({ block: 'end' })")
            self.assertGreater(app.execute("return document.querySelector('.settings-page').scrollTop"), 40)
            app.click(app.find("[data-action=turn-on]"))
            # Under Xvfb the window draws about one frame a second, so the smooth scroll is slow.
            app.wait_for("document.querySelector('.settings-page').scrollTop === 0", timeout=30)
            app.wait_for("document.querySelector('[data-address]')?.textContent.includes(' · token ')", timeout=20)
            app.wait_for(folded("explanation"), timeout=5)
            app.wait_for(SETTLED)
            info = app.invoke("mcp_info")
            self.assertEqual(text(app, "[data-address]"),
                             f"{info['url']} · token {info['token'][:4]}…{info['token'][-4:]}")
            self.assertEqual(text(app, ".assistant-state-on"), "On · 0 books visible")

            app.click(app.find(f"[data-book='{book}']"))
            app.wait_for("document.querySelector('.assistant-state-on').textContent === 'On · 1 book visible'")
            self.assertEqual(json.loads(app.execute("return localStorage.getItem('tansel.mcp.settings')"))["books"], [book])

            app.click(app.find("[data-action=copy-address]"))
            app.wait_for("document.querySelector('[data-action=copy-address]').textContent.trim() === 'Copied'")
            self.assertEqual(json.loads(pasted(app)), {"mcpServers": {"tansel": {
                "type": "http", "url": info["url"], "headers": {"Authorization": f"Bearer {info['token']}"}}}})

            app.click(app.find("[data-action=copy-config]"))
            app.wait_for("document.querySelector('[data-action=copy-config]').textContent.trim() === 'Copied'")
            self.assertEqual(text(app, "[data-action=copy-address]"), "Copy the address and the token")
            config = pasted(app)
            self.assertEqual(json.loads(config), {"mcpServers": {"tansel": {"command": str(BINARY.resolve()), "args": ["--mcp"]}}})

            with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
                file.write(config)
            try:
                out = sdk_client("config", file.name, calls=[{"name": "list_books"}], env=app.profile.env())
            finally:
                os.unlink(file.name)
            self.assertNotIn("error", out)
            self.assertEqual([(listed["id"], listed["title"]) for listed in json.loads(text_of(out["calls"][0]))],
                             [(book, "The Harbour")])

            app.wait_for("document.querySelector('[data-log] li')?.textContent.endsWith(' · listed the visible books')", timeout=10)
            self.assertRegex(text(app, "[data-log] li"), r"^today \d\d:\d\d\s[AP]M · listed the visible books$")
            self.assertEqual(text(app, "[data-client]"), "sdk e2e client is connected")


if __name__ == "__main__":
    unittest.main()
