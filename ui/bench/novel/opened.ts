// The novel opened as the program opens a book: the open book's whole opening (snapshot read,
// crash journal, migration check, editor built, caret put back) against a stand-in back end that
// answers the snapshot and reads the framed saves back, then the book view's editor mounted on it;
// answers once the caret is back in the focused editor, in the callbacks of the frame that first
// draws it, with the time each step ended at.
import { flushSync, mount } from "svelte";
import { OpenBook } from "../../src/app/openBook/openBook.svelte";
import { defaultServices } from "../../src/app/openBook/services";
import { snapshotsHere } from "../../src/app/openBook/snapshots";
import { RootStore } from "../../src/app/root.svelte";
import type { Backend, LibraryEntry } from "../../src/backend/backend";
import type { FramedSave } from "../../src/backend/framing";
import WystEditor from "../../src/wyst/view/WystEditor.svelte";
import { unframe } from "../../tests/backend/unframe";

/** `here`: the snapshot is exported and framed on the page's thread, as before the worker. */
export async function openNovel(host: HTMLElement, snapshot: Uint8Array, here = false) {
  const entry: LibraryEntry = {
    id: "bench",
    path: "",
    manifest: { format: 1, id: "bench", title: "Bench" },
    missing: false,
    tooNew: false,
  };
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
  const modelBuilt = performance.now();
  const editor = book.engine!;
  mount(WystEditor, { target: host, props: { engine: editor, label: "Novel" } });
  flushSync();
  const mounted = performance.now();
  const root = host.querySelector<HTMLElement>("[data-wyst-root]")!;
  // The opening puts the caret back on its own, where the book was left, in the callbacks of the
  // frame after the mount: let it finish. This answers there too, before that frame is drawn.
  do await new Promise((resolve) => requestAnimationFrame(resolve));
  while (document.activeElement !== root || editor.selection.anchorBlock === undefined);
  return { book, editor, root, steps: { modelBuilt, mounted } };
}
