// The book view's editor on the novel as the open book makes it, with its save cycle sending to
// a stand-in back end that reads the framed save back; a save starts on every 25th key, and each
// key is marked when a save was under way as it was pressed.
// "?saving&here": the snapshot is exported and framed on the page's thread, as before the worker.
import { paragraphsOf } from "./book";
import { openNovel } from "./opened";

const SAVE_EVERY = 25;

export async function mountSaving(host: HTMLElement, snapshot: Uint8Array, here: boolean) {
  const { book, editor, root } = await openNovel(host, snapshot, here);
  const paragraphs = paragraphsOf(editor);

  const duringSave: boolean[] = [];
  let underWay = false;
  let keys = 0;
  window.addEventListener(
    "keydown",
    () => {
      if (keys++ % SAVE_EVERY === 0) {
        underWay = true;
        book.dirtySince ??= Date.now();
        void book.save().finally(() => (underWay = false));
      }
      duringSave.push(underWay);
    },
    true,
  );
  Object.assign(window, { benchDuringSave: duringSave });
  return { editor, root, middle: paragraphs[Math.floor(paragraphs.length / 2)]! };
}
