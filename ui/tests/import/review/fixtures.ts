// A preview editor on content items, and a review over a stand-in imports store and library.
import { vi } from "vitest";
import type { RootStore } from "../../../src/app/root.svelte";
import { bindRegionTypes, createBookEditor, RegionTypes } from "../../../src/book";
import { buildImportedDocument } from "../../../src/import/fromManuscript";
import type { Backend, LibraryEntry } from "../../../src/backend/backend";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import type { AnalysisOptions, AnalysisResult, ContentItem } from "../../../src/import/analysis/types";
import type { ManuscriptRead } from "../../../src/import/record";
import { ImportReview, type ReviewHost } from "../../../src/app/imports/importReview.svelte";
import { fullPreset } from "../../../src/wyst/presets";
import type { PreviewBook } from "../../../src/app/library.svelte";

type Kind = "part" | "chapter" | "scene";
export const h = (kind: Kind, title = ""): ContentItem => ({
  type: "heading",
  role: kind,
  placeType: kind,
  label: "",
  title,
});
export const p = (text: string): ContentItem => ({ type: "paragraph", runs: [{ text }] });

export { withoutIds } from "../withoutIds";

export async function previewOf(items: ContentItem[]) {
  const types = RegionTypes.fromTemplate("novel");
  const editor = createBookEditor(undefined, types, { preset: fullPreset });
  bindRegionTypes(editor, types);
  const { blockIds } = await buildImportedDocument(editor, items, types);
  return { editor, types: types.types, blockIds };
}

export class Host implements ReviewHost {
  id = "0d6b5f2e-8f0c-4a53-9a4e-111111111111";
  title = "The Keeper";
  fileName = "keeper.docx";
  formatKey = "docx";
  source = { format: "docx", name: "keeper.docx" };
  options: AnalysisOptions = {};
  result: AnalysisResult;
  cancel = vi.fn();
  leaveReview = vi.fn(async () => {});
  restructured: AnalysisOptions[] = [];

  constructor(readonly read: ManuscriptRead) {
    this.result = analyzeManuscript(read);
  }

  restructure(options: AnalysisOptions): void {
    this.restructured.push(options);
    this.options = options;
    this.result = analyzeManuscript(this.read, options);
  }
}

/** The library and back end calls the review makes, recorded. */
export function standIns() {
  const created: { title: string; words: unknown }[] = [];
  /** The snapshot of each preview made a book, as "Create the book" hands it to the library. */
  const stored: Uint8Array[] = [];
  const backend = {
    savePendingImport: vi.fn(async () => {}),
    dropPendingImport: vi.fn(async () => {}),
  };
  const library = {
    backend,
    services: { editor: { preset: fullPreset } },
    loadPending: vi.fn(async () => {}),
    importPreview: vi.fn(async (book: PreviewBook, title: string): Promise<LibraryEntry> => {
      created.push({ title, words: book.manifest().words });
      if (book.engine) stored.push(book.engine.doc.export({ mode: "snapshot" }));
      return {
        id: "new-book",
        path: "/library/x.tansel",
        manifest: { format: 1, id: "new-book", title },
        missing: false,
        tooNew: false,
      };
    }),
    openBook: vi.fn(async () => {}),
  };
  const settings = { setAuthor: vi.fn((name: string) => localStorage.setItem("tansel.export.author", name)) };
  const app = { library, settings, errors: { record: vi.fn() } } as unknown as RootStore;
  return { app, backend: backend as unknown as Backend, library, settings, created, stored };
}

export async function startReview(read: ManuscriptRead) {
  const host = new Host(read);
  const stand = standIns();
  const review = await ImportReview.start(
    // No window draws the preview here: a scheduled save runs at the end of its pause.
    { app: stand.app, backend: stand.backend, services: stand.app.library.services, settled: () => Promise.resolve() },
    host,
  );
  return { host, review, ...stand };
}
