// Test page: the export view over a fixture book of many pages, talking to the page's command
// channel as the program does (the test answers the calls).
import { mount } from "svelte";
import type { RootStore } from "../../../src/app/root.svelte";
import type { OpenBook } from "../../../src/app/openBook/openBook.svelte";
import { backend } from "../../../src/backend/backend";
import { bookWords } from "../../../src/book";
import { setActiveI18n } from "../../../src/i18n/active";
import { I18n } from "../../../src/i18n/i18n.svelte";
import ExportView from "../../../src/views/export/ExportView.svelte";
import { fixtureBook } from "../../export/books";

const i18n = new I18n(null);
setActiveI18n(i18n);
const chapters = Array.from({ length: 6 }, (_, n) => ({
  place: "chapter",
  title: `Chapter ${n + 1}`,
  body: ["Words on the page."],
}));

const state = window as { exportReady?: boolean; exportClosed?: boolean; __tanselMounted?: boolean };

async function show(): Promise<void> {
  const fixture = await fixtureBook("Salt", chapters);
  const book = {
    title: fixture.title,
    engine: fixture.engine,
    regionTypes: fixture.regionTypes,
    typography: null,
    backend,
    manifest: () => ({ format: 1, id: "book-1", title: fixture.title }),
    words: () => bookWords(fixture.engine),
  } as unknown as OpenBook;
  const app = {
    i18n,
    settings: { author: "", authorCuts: {}, setAuthor() {}, setAuthorCut() {} },
  } as unknown as RootStore;
  mount(ExportView, { target: document.body, props: { app, book, onClose: () => (state.exportClosed = true) } });
  state.__tanselMounted = state.exportReady = true;
}

// Not awaited at the top, so the page's load does not wait for the book.
void show();
