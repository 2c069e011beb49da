// One page for both sides of the keystroke benchmark: "?book" the book view's editor, else the
// bare baseline; the caret goes to the middle of the middle paragraph.
import { caretInMiddle, measure } from "../wyst2/document";
import { mountBare } from "./bare";
import { mountBook } from "./book";
import { novel, novelSnapshot } from "./novel";
import { manuscriptHost } from "./sheet";

const parts = novel();
const host = manuscriptHost();
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

if (location.search.includes("book")) {
  const { editor, root, middle } = mountBook(host, novelSnapshot(parts));
  await nextFrame();
  root.focus({ preventScroll: true });
  await editor.focus({ from: { block: middle, offset: Math.floor((middle.textBehavior?.text.length ?? 0) / 2) } });
  middle.element!.scrollIntoView({ block: "center" });
  measure(root);
} else {
  const { root, middle } = mountBare(host, parts);
  root.focus({ preventScroll: true });
  caretInMiddle(middle);
  middle.scrollIntoView({ block: "center" });
  measure(root);
}
