// The keystroke benchmark's page of the book view's editor alone: "?book" the editor, "?saving"
// the same as the open book makes it, saving as the keys come (saving.ts); "&nospell" switches
// spell checking off; the caret goes to the start of the middle paragraph, and the keys come once
// the book view has drawn every place.
import { measure } from "../wyst2/document";
import { drawingOf } from "../../src/book";
import { mountBook } from "./book";
import { MIDDLE_PARAGRAPH, novel, novelSnapshot } from "./novel";
import { manuscriptHost } from "./sheet";

const host = manuscriptHost();
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

const flags = new URLSearchParams(location.search);
// Opened where the writer left it, as a book is resumed: the caret in the middle paragraph.
const snapshot = novelSnapshot(novel(), MIDDLE_PARAGRAPH);
const { editor, root, middle } = flags.has("saving")
  ? await (await import("./saving")).mountSaving(host, snapshot, flags.has("here"))
  : mountBook(host, snapshot);
if (flags.has("nospell")) editor.spellcheck = false;
await nextFrame();
root.focus({ preventScroll: true });
await editor.focus({ from: { block: middle, offset: 0 } });
middle.element!.scrollIntoView({ block: "center" });
await drawingOf(editor)?.done;
measure(root);
