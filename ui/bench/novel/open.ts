// Opening the novel where the writer left it (the caret in its middle paragraph): from "Resume"
// to the book editable with its text drawn (the open book's whole opening, the book view's
// editor mounted, its first frame painted) against the bare work on the same bytes: the CRDT
// import with every block's text read, and one frame of the text a window shows, drawn as plain
// paragraphs in the same column.
import { LoroDoc } from "loro-crdt";
import { drawingOf } from "../../src/book";
import { MIDDLE_PARAGRAPH, novel, novelSnapshot } from "./novel";
import { openNovel } from "./opened";
import { manuscriptHost } from "./sheet";

/** More paragraphs than the tallest window shows. */
const WINDOW_PARAGRAPHS = 40;

const parts = novel();
const snapshot = novelSnapshot(parts, MIDDLE_PARAGRAPH);
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
/** Called in a frame's callbacks: runs once that frame has been drawn (a message waits for it). */
const drawn = () =>
  new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
  });
/** Runs once the frame painted after this call has been drawn. */
const painted = async () => {
  await nextFrame();
  await drawn();
};

const flags = new URLSearchParams(location.search);
const host = manuscriptHost();
await painted();
const start = performance.now();
if (flags.has("book")) {
  // Editable: the caret is back where it was left, in the focused editor, and the frame that
  // first draws it has been drawn (the same end as the bare side's).
  const { book, editor, steps } = await openNovel(host, snapshot);
  await drawn();
  const opened = performance.now() - start;
  await drawingOf(editor)?.done;
  const model = steps.modelBuilt - start;
  const mounted = steps.mounted - start;
  Object.assign(window, { openTimes: { opened, model, mounted, drawnAll: performance.now() - start } });
  book.release();
} else {
  const doc = new LoroDoc();
  doc.import(snapshot);
  const texts = doc
    .getTree("blocks")
    .getNodes()
    .map((node) => node.data.get("text")?.toString() ?? "");
  const middle = texts.length / 2;
  for (const text of texts.slice(middle, middle + WINDOW_PARAGRAPHS)) {
    const paragraph = document.createElement("p");
    paragraph.textContent = text;
    host.append(paragraph);
  }
  await painted();
  Object.assign(window, { openTimes: { opened: performance.now() - start } });
}
