// Opening a long book and counting its words, each against the bare import of the same bytes.
import { LoroDoc } from "loro-crdt";
import { loadBookDocument } from "../../src/book/migration";
import { countWords } from "../../src/book/words";
import { buildBook } from "./book";
import { measure, report } from "./measure";

const book = buildBook(200_000, 2_000);
let words = 0;
for (const text of book.texts) words += countWords(text);
console.log(`book: ${words} words in ${book.texts.length} paragraphs, ${book.updates.length} journal updates`);

const baseline = await measure("bare loro-crdt import of the snapshot and updates", () => {
  new LoroDoc().importBatch([book.snapshot, ...book.updates]);
});
// The import is lazy: the document's state is only decoded at its first read, which any editor pays.
const decoded = await measure("bare import, then reading every block's uid", () => {
  const doc = new LoroDoc();
  doc.importBatch([book.snapshot, ...book.updates]);
  for (const node of doc.getTree("blocks").getNodes()) node.data.get("uid");
});
const load = await measure("loadBookDocument", () => loadBookDocument(book.snapshot, book.updates));
const count = await measure("countWords of every paragraph", () => {
  let total = 0;
  for (const text of book.texts) total += countWords(text);
  return total;
});
report(baseline, [decoded, load, count]);
