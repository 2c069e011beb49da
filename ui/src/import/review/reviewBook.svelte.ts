// The import review's preview: an open book without a file, built from the analysed content or
// from a saved review's snapshot. Saving, journaling and change notices do nothing, so an import
// writes nothing to the library before the book is created.
import {
  RegionTypes,
  Typography,
  bindRegionTypes,
  createBookEditor,
  newBookManifest,
  readRegionTypes,
  recordingErrorSink,
} from "../../book";
import { buildImportedDocument } from "../../book/fromManuscript";
import type { Backend } from "../../backend/backend";
import { OpenBook } from "../../app/openBook/openBook.svelte";
import type { BookServices } from "../../app/openBook/services";
import type { RootStore } from "../../app/root.svelte";
import type { BlockId, Wyst } from "../../wyst";
import type { ContentItem } from "../analysis/types";

export const PREVIEW_ID = "preview";

/** The editor's JSON serialisation, the measure of whether the writer edited the preview. */
export const serialized = (editor: Wyst): string => JSON.stringify(editor.serialize("json"));

export interface ReviewBookSetup {
  readonly app: RootStore;
  readonly backend: Backend;
  readonly services: BookServices;
  /** The import's current title, which the preview always shows. */
  readonly title: () => string;
}

export class ReviewBook extends OpenBook {
  /** Content index → the block made from that item. */
  blockIds = new Map<number, BlockId>();
  /** The serialisation just after the build; empty when resumed from an edited preview. */
  built = "";
  private readonly titleOf: () => string;

  private constructor(setup: ReviewBookSetup) {
    const entry = { id: PREVIEW_ID, path: "", manifest: { ...newBookManifest("") }, missing: false, tooNew: false };
    // No writing session, goals or author tag: an import keeps no journal and sets no goal.
    super(setup.app, entry, setup.backend, { ...setup.services, session: undefined, goals: undefined, authorTag: undefined });
    this.titleOf = setup.title;
    this.planOpen = true;
  }

  override get title(): string {
    return this.titleOf();
  }

  get edited(): boolean {
    return this.engine !== null && serialized(this.engine) !== this.built;
  }

  /** The preview of the content, in the template's place types and the writer's last typography. */
  static async build(setup: ReviewBookSetup, content: readonly ContentItem[]): Promise<ReviewBook> {
    const book = new ReviewBook(setup);
    const types = RegionTypes.fromTemplate("novel");
    const editor = book.attach(undefined, types);
    try {
      book.blockIds = (await buildImportedDocument(editor, content, types)).blockIds;
      types.write(editor.doc);
      const typography = Typography.fromLastChoice();
      typography.write(editor.doc);
      book.typography = typography;
      book.built = serialized(editor);
    } catch (error) {
      book.release();
      throw error;
    }
    return book;
  }

  /** The preview of a saved review: its document as it was left. */
  static resume(setup: ReviewBookSetup, snapshot: Uint8Array, blockIds: Map<number, BlockId>, edited: boolean): ReviewBook {
    const book = new ReviewBook(setup);
    const editor = book.attach(snapshot, readRegionTypes(snapshot) ?? RegionTypes.fromTemplate("novel"));
    book.typography = Typography.read(editor.doc) ?? new Typography();
    book.blockIds = blockIds;
    book.built = edited ? "" : serialized(editor);
    return book;
  }

  private attach(snapshot: Uint8Array | undefined, types: RegionTypes): Wyst {
    const errors = recordingErrorSink((error) => this.app.errors.record(error));
    const editor = createBookEditor(snapshot, types, { ...this.services.editor, errors });
    bindRegionTypes(editor, types);
    this.regionTypes = types;
    this.engine = editor;
    return editor;
  }

  override async open(): Promise<void> {
    throw new Error("a preview has no file to open");
  }

  override save(): Promise<void> {
    return Promise.resolve();
  }

  override async flush(): Promise<void> {}

  override record(): void {}

  override changed(): void {}

  override replayJournal(): void {}
}
