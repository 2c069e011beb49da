// The book view's editor on the novel as the open book makes it, with its save cycle sending to
// a stand-in back end that reads the framed save back; every 25th key's change starts a save by
// the open book's own rule (the book left unsaved for the longest wait), and each key is marked
// when a save was under way as it was pressed (the key that starts one included).
// "?saving&here": the snapshot is exported and framed on the page's thread, as before the worker.
import { LONGEST_UNSAVED_MS } from "../../src/app/openBook/openBook.svelte";
import { paragraphsOf } from "./book";
import { openNovel } from "./opened";

const SAVE_EVERY = 25;

export async function mountSaving(host: HTMLElement, snapshot: Uint8Array, here: boolean) {
  const { book, editor, root } = await openNovel(host, snapshot, here);
  const paragraphs = paragraphsOf(editor);

  const duringSave: boolean[] = [];
  let underWay = false;
  const write = book.write.bind(book);
  book.write = async () => {
    underWay = true;
    try {
      await write();
    } finally {
      underWay = false;
    }
  };
  let keys = 0;
  window.addEventListener(
    "keydown",
    () => {
      const starts = keys++ % SAVE_EVERY === 0;
      if (starts) book.dirtySince = Date.now() - LONGEST_UNSAVED_MS;
      duringSave.push(starts || underWay);
    },
    true,
  );
  Object.assign(window, { benchDuringSave: duringSave });
  return { editor, root, middle: paragraphs[Math.floor(paragraphs.length / 2)]! };
}
