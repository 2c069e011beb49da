// Opening the novel: the bare CRDT import of its snapshot (every block's data read, as any
// editor must) against the book view's editor made from the same bytes, mounted, with its text
// drawn in the next frame.
import { LoroDoc } from "loro-crdt";
import { mountBook } from "./book";
import { novel, novelSnapshot } from "./novel";
import { manuscriptHost } from "./sheet";

const parts = novel();
const snapshot = novelSnapshot(parts);
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

await nextFrame();
let start = performance.now();
const doc = new LoroDoc();
doc.import(snapshot);
for (const node of doc.getTree("blocks").getNodes()) node.data.get("text")?.toString();
const bare = performance.now() - start;

await nextFrame();
start = performance.now();
mountBook(manuscriptHost(), snapshot);
await nextFrame();
// The frame after the mount has been drawn once this message runs.
await new Promise((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = resolve;
  channel.port2.postMessage(null);
});
const book = performance.now() - start;
Object.assign(window, { openTimes: { bare, book } });
