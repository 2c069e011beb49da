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

report(
  await measure([
    {
      name: "bare loro-crdt import of the snapshot and updates",
      run: () => new LoroDoc().importBatch([book.snapshot, ...book.updates]),
    },
    {
      // The import is lazy: the state is decoded at its first read, which any editor pays.
      name: "bare import, then reading every block's uid",
      run: () => {
        const doc = new LoroDoc();
        doc.importBatch([book.snapshot, ...book.updates]);
        for (const node of doc.getTree("blocks").getNodes()) node.data.get("uid");
      },
    },
    { name: "loadBookDocument", run: () => loadBookDocument(book.snapshot, book.updates) },
    {
      name: "countWords of every paragraph",
      run: () => {
        let total = 0;
        for (const text of book.texts) total += countWords(text);
        return total;
      },
    },
  ]),
);
