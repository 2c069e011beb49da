// One page for every side of the keystroke benchmark: "?book" the book view's editor, "?saving"
// the same as the open book makes it, saving as the keys come (saving.ts), else the bare
// baseline; "&nospell" switches spell checking off; the caret goes to the middle of the middle
// paragraph, and the keys come once the book view has drawn every place; "?floor" the bare page
// holding that paragraph alone.
import { caretInMiddle, measure } from "../wyst2/document";
import { drawingOf } from "../../src/book";
import { mountBare } from "./bare";
import { mountBook } from "./book";
import { MIDDLE_PARAGRAPH, novel, novelSnapshot, type NovelPart } from "./novel";
import { manuscriptHost } from "./sheet";

const parts = novel();
const host = manuscriptHost();
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

const flags = new URLSearchParams(location.search);
if (flags.has("book") || flags.has("saving")) {
  // Opened where the writer left it, as a book is resumed: the caret in the middle paragraph.
  const snapshot = novelSnapshot(parts, MIDDLE_PARAGRAPH);
  const { editor, root, middle } = flags.has("saving")
    ? await (await import("./saving")).mountSaving(host, snapshot, flags.has("here"))
    : mountBook(host, snapshot);
  if (flags.has("nospell")) editor.spellcheck = false;
  await nextFrame();
  root.focus({ preventScroll: true });
  await editor.focus({ from: { block: middle, offset: Math.floor((middle.textBehavior?.text.length ?? 0) / 2) } });
  middle.element!.scrollIntoView({ block: "center" });
  await drawingOf(editor)?.done;
  measure(root);
} else {
  // "?floor": the same page holding the middle paragraph alone, the least a key can cost here.
  const middleOnly = (): NovelPart[] => {
    const text = parts.flatMap((part) => part.chapters.flatMap((chapter) => chapter.scenes.flatMap((scene) => scene.paragraphs)))[MIDDLE_PARAGRAPH]!;
    return [{ title: parts[0]!.title, chapters: [{ title: parts[0]!.chapters[0]!.title, scenes: [{ title: "", paragraphs: [text] }] }] }];
  };
  const { root, middle } = mountBare(host, flags.has("floor") ? middleOnly() : parts);
  if (flags.has("nospell")) root.spellcheck = false;
  root.focus({ preventScroll: true });
  caretInMiddle(middle);
  middle.scrollIntoView({ block: "center" });
  measure(root);
}
