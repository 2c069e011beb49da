"""What the book view draws, read from the real window (WebKitGTK): every mark and every block kind
has its own look in the computed style (italic, bold, a line through or under, the mono face), the
rules of quotes, dividers and code stand out from the page by at least 3:1, in English and in
French; the screenshots are kept for a person to look at."""

import re
import unittest

from tansel_e2e import ARTIFACTS, CONTROL, SHIFT, Session, open_new_book, type_keys

FRENCH = {"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr"}

# The computed look of each mark and block kind, and the page's own colour.
LOOKS = """
const look = (selector) => {
  const element = document.querySelector('.manuscript ' + selector);
  if (!element) return null;
  const style = getComputedStyle(element);
  return {
    fontStyle: style.fontStyle, fontWeight: Number(style.fontWeight), decoration: style.textDecorationLine,
    family: style.fontFamily, background: style.backgroundColor,
    left: [style.borderLeftWidth, style.borderLeftColor], top: [style.borderTopWidth, style.borderTopColor],
  };
};
return {
  page: getComputedStyle(document.body).backgroundColor,
  text: look('[data-block-type=paragraph]'),
  italic: look('.wyst-italic'), bold: look('.wyst-bold'), underline: look('.wyst-underline'),
  strikethrough: look('.wyst-strikethrough'), code: look('.wyst-inline-code'),
  quote: look('blockquote'), divider: look('hr'), codeBlock: look('pre'),
  list: look('[data-block-type=list] li, [data-block-type=list]'),
  dialogue: look('[data-block-type=dialogue]'),
};"""

# The writer's lines: marks at the caret with their keys and shortcuts, then each block kind.
MARKED = "It was *dark* and **cold** "


def channel(value: float) -> float:
    value /= 255
    return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4


def luminance(colour: str) -> float:
    red, green, blue = (float(part) for part in re.findall(r"[\d.]+", colour)[:3])
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue)


def contrast(first: str, second: str) -> float:
    light, dark = sorted((luminance(first), luminance(second)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def opaque(colour: str) -> bool:
    parts = re.findall(r"[\d.]+", colour)
    return len(parts) == 3 or float(parts[3]) == 1


class LooksTest(unittest.TestCase):
    def write_every_kind(self, app: Session) -> None:
        app.click(app.find(".manuscript .wyst-editor"))
        type_keys(app, MARKED)
        for keys, word in (((CONTROL, "u"), "under"), ((CONTROL, SHIFT, "x"), "struck")):
            app.key_chord(*keys)
            type_keys(app, word)
            app.key_chord(*keys)
            type_keys(app, " ")
        type_keys(app, "`code` end.\n> A quoted line.\n\n--- ")
        type_keys(app, "- one\ntwo\n\n\u2014 Douze, dit-elle.\n\nAfter.\n```\nlet a = 1;")
        app.wait_for("!!document.querySelector('.manuscript pre') && !!document.querySelector('.manuscript [data-block-type=dialogue]')"
                     " && document.querySelectorAll('.manuscript .wyst-strikethrough, .manuscript .wyst-inline-code').length === 2")

    def assert_drawn(self, looks: dict) -> None:
        page = looks["page"]
        text = looks["text"]
        self.assertEqual((text["fontStyle"], text["fontWeight"], text["decoration"]), ("normal", 400, "none"))
        rows = {
            "italic": lambda look: look["fontStyle"] == "italic",
            "bold": lambda look: look["fontWeight"] >= 600,
            "underline": lambda look: "underline" in look["decoration"],
            "strikethrough": lambda look: "line-through" in look["decoration"],
            "code": lambda look: look["family"] != text["family"] and look["background"] != "rgba(0, 0, 0, 0)",
        }
        for name, drawn in rows.items():
            with self.subTest(mark=name):
                self.assertIsNotNone(looks[name])
                self.assertTrue(drawn(looks[name]), looks[name])
        for name, side in (("quote", "left"), ("divider", "top"), ("codeBlock", "top")):
            with self.subTest(block=name):
                width, colour = looks[name][side]
                self.assertGreaterEqual(float(width.removesuffix("px")), 1)
                self.assertTrue(opaque(colour), colour)
                self.assertGreaterEqual(contrast(colour, page), 3, f"{colour} on {page}")
        self.assertNotEqual(looks["codeBlock"]["family"], text["family"])
        self.assertIsNotNone(looks["list"])
        self.assertIsNotNone(looks["dialogue"])

    def test_marks_and_blocks_are_drawn_in_both_languages(self):
        for language, env, title in (("en", None, "Looks"), ("fr", FRENCH, "Les Apparences")):
            with self.subTest(language=language), Session(extra_env=env) as app:
                open_new_book(app, title)
                self.write_every_kind(app)
                app.execute("document.activeElement.blur(); document.querySelector('.sheet').scrollTop = 0;")
                app.wait_for("!document.querySelector('.book-stage.typing')", timeout=10)
                (ARTIFACTS / f"e2e-looks-{language}.png").write_bytes(app.screenshot())
                self.assert_drawn(app.execute(LOOKS))


if __name__ == "__main__":
    unittest.main()
