// The import review's preview: an open book without a file, built from the analysed content or
// from a saved review's snapshot. Saving, journaling and change notices do nothing, so an import
// writes nothing to the library before the book is created.
import type { LoroDoc } from "loro-crdt";
import {
  RegionTypes,
  Typography,
  bindRegionTypes,
  createBookEditor,
  drawAround,
  newBookManifest,
  readRegionTypes,
  recordingErrorSink,
} from "../../book";
import { META_MAP } from "../../book/meta";
import { previewDocument, type PreviewRest } from "../../import/previewDocument";
import type { Backend } from "../../backend/backend";
import { OpenBook } from "../openBook/openBook.svelte";
import type { BookServices } from "../openBook/services";
import type { RootStore } from "../root.svelte";
import type { BlockId, TextStyle, Wyst } from "../../wyst";
import type { ContentItem } from "../../import/analysis/types";

export const PREVIEW_ID = "preview";

type Version = ReturnType<LoroDoc["frontiers"]>;

/**
 * Whether the preview's places or text differ from `built`: the document's changes since then,
 * what the meta map keeps (the plan shown, the typography) aside, so that the work follows the
 * edits rather than the length of the book. A change undone is none.
 */
export function editedSince(doc: LoroDoc, built: Version): boolean {
  const now = doc.frontiers();
  if (doc.cmpFrontiers(built, now) === 0) return false;
  return doc.diff(built, now, false).some(([id]) => doc.getPathToContainer(id)?.[0] !== META_MAP);
}

export interface ReviewBookSetup {
  readonly app: RootStore;
  readonly backend: Backend;
  readonly services: BookServices;
  /** The import's current title, which the preview always shows. */
  readonly title: () => string;
}

/** The text styles of an editor of these types, which the preview's document is written with. */
function textStylesOf(setup: ReviewBookSetup, types: RegionTypes): ReadonlyMap<string, TextStyle> {
  const editor = createBookEditor(undefined, types, { ...setup.services.editor });
  const styles = new Map(editor.textStyles);
  editor.destroy();
  return styles;
}

export class ReviewBook extends OpenBook {
  /** Content index → the block made from that item. */
  blockIds = new Map<number, BlockId>();
  /** The document's version just after the build; none when resumed from an edited preview. */
  built: Version | undefined;
  /**
   * The whole preview: this one, or for a long manuscript shown from its opening while the rest
   * is written, the one to take its place; fails when the rest could not be written.
   */
  whole: Promise<ReviewBook> = Promise.resolve(this);
  /** The share of the whole preview written, for an opening. */
  written = $state(0);
  private readonly titleOf: () => string;

  private constructor(
    setup: ReviewBookSetup,
    /** The writing of the rest, for the opening of a long manuscript: it takes no typing. */
    private rest?: PreviewRest,
  ) {
    const entry = { id: PREVIEW_ID, path: "", manifest: { ...newBookManifest("") }, missing: false, tooNew: false };
    // No writing session, goals or author tag: an import keeps no journal and sets no goal.
    super(setup.app, entry, setup.backend, {
      ...setup.services,
      session: undefined,
      goals: undefined,
      authorTag: undefined,
    });
    this.titleOf = setup.title;
    this.planOpen = true;
  }

  override get title(): string {
    return this.titleOf();
  }

  get edited(): boolean {
    if (this.engine === null) return false;
    return this.built === undefined || editedSince(this.engine.doc, this.built);
  }

  /** True for the opening of a long manuscript, shown while the rest is written. */
  get partial(): boolean {
    return this.rest !== undefined;
  }

  /** The preview of the content, in the template's place types and the writer's last typography. */
  static async build(setup: ReviewBookSetup, content: readonly ContentItem[]): Promise<ReviewBook> {
    const types = RegionTypes.fromTemplate("novel");
    const { source, blockIds, rest } = await previewDocument(content, types.types, textStylesOf(setup, types));
    return ReviewBook.written(setup, source, blockIds, types, rest);
  }

  private static written(
    setup: ReviewBookSetup,
    source: Uint8Array | LoroDoc,
    blockIds: Map<number, BlockId>,
    types: RegionTypes,
    rest?: PreviewRest,
  ): ReviewBook {
    const book = new ReviewBook(setup, rest);
    try {
      const editor = book.attach(source, types);
      book.blockIds = blockIds;
      const typography = Typography.fromLastChoice();
      book.typography = typography;
      if (rest) {
        editor.readonly = true;
        rest.onProgress = (share) => (book.written = share);
        book.whole = rest.written.then(({ doc, blockIds: ids }) =>
          ReviewBook.written(setup, doc, ids, RegionTypes.fromTemplate("novel")),
        );
        // Ended with the opening, the writing of the rest fails unheard.
        book.whole.catch(() => undefined);
      } else {
        types.write(editor.doc);
        typography.write(editor.doc);
        book.built = editor.doc.frontiers();
      }
      book.drawFromTheStart(editor);
    } catch (error) {
      book.release();
      throw error;
    }
    return book;
  }

  /** The preview of a saved review: its document as it was left. */
  static resume(
    setup: ReviewBookSetup,
    snapshot: Uint8Array,
    blockIds: Map<number, BlockId>,
    edited: boolean,
  ): ReviewBook {
    const book = new ReviewBook(setup);
    const editor = book.attach(snapshot, readRegionTypes(snapshot) ?? RegionTypes.fromTemplate("novel"));
    book.typography = Typography.read(editor.doc) ?? new Typography();
    book.blockIds = blockIds;
    book.built = edited ? undefined : editor.doc.frontiers();
    book.drawFromTheStart(editor);
    return book;
  }

  /** A long manuscript is drawn as a long book is: the opening first, the far places after. */
  private drawFromTheStart(editor: Wyst): void {
    drawAround(editor, editor.children[0]);
  }

  private attach(source: Uint8Array | LoroDoc, types: RegionTypes): Wyst {
    const errors = recordingErrorSink((error) => this.app.errors.record(error));
    const editor = createBookEditor(source, types, { ...this.services.editor, errors });
    bindRegionTypes(editor, types);
    this.regionTypes = types;
    this.engine = editor;
    return editor;
  }

  /** Ends the writing of the rest too, for an opening. */
  override release(): void {
    this.rest?.stop();
    this.rest = undefined;
    super.release();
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
