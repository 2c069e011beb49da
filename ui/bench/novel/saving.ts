// The book view's editor on the novel as the open book makes it, with its save cycle sending to
// a stand-in back end that reads the framed save back; a save starts on every 25th key, and each
// key is marked when a save was under way as it was pressed.
// "?saving&here": the snapshot is exported and framed on the page's thread, as before the worker.
import { flushSync, mount } from "svelte";
import { OpenBook } from "../../src/app/openBook/openBook.svelte";
import { defaultServices } from "../../src/app/openBook/services";
import { snapshotsHere } from "../../src/app/openBook/snapshots";
import { RootStore } from "../../src/app/root.svelte";
import type { Backend, LibraryEntry } from "../../src/backend/backend";
import type { FramedSave } from "../../src/backend/framing";
import { unframe } from "../../tests/backend/unframe";
import WystEditor from "../../src/wyst/view/WystEditor.svelte";
import { paragraphsOf } from "./book";

const SAVE_EVERY = 25;

export async function mountSaving(host: HTMLElement, snapshot: Uint8Array, here: boolean) {
  const entry: LibraryEntry = { id: "bench", path: "", manifest: { format: 1, id: "bench", title: "Bench" }, missing: false, tooNew: false };
  const backend = {
    openBook: async () => snapshot,
    journalRead: async () => [],
    journalAppend: async () => {},
    journalTrim: async () => {},
    keepBeforeFormat: async () => {},
    sendSave: async (save: FramedSave) => ({ ...entry, manifest: unframe(save).manifest }),
  } as unknown as Backend;
  const services = {
    ...defaultServices,
    session: undefined,
    authorTag: undefined,
    appVersion: async () => "bench",
    ...(here ? { snapshots: snapshotsHere } : {}),
  };
  const book = new OpenBook(new RootStore(), entry, backend, services);
  await book.open();
  const editor = book.engine!;
  mount(WystEditor, { target: host, props: { engine: editor, label: "Novel" } });
  flushSync();
  const root = host.querySelector<HTMLElement>("[data-wyst-root]")!;
  // The opening puts the caret back on its own (at the end of this book): let it finish before
  // the benchmark moves it.
  for (let frame = 0; frame < 6; frame++) await new Promise((resolve) => requestAnimationFrame(resolve));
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
