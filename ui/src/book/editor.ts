// The book editor: the engine configured with the book's place types and counting rule,
// and the ways the rest of the front end builds, reads and creates books with it.
import { LoroDoc } from "loro-crdt";
import {
  DocumentBlobStore,
  Wyst,
  lastTextLine,
  type EditorBlock,
  type BlobStoreContext,
  type ErrorSink,
  type Extension,
  type FilesConfig,
  type SystemClipboard,
} from "../wyst";
import { dialogueRulesExtension } from "./dialogue";
import { caretAtStart, readerFloorOf, schemaOf, writeMeta, type WrittenBy } from "./meta";
import { currentSchema, loadBookDocument, stampNewDocument } from "./migration";
import { titlePlaceholderFor } from "./placeLabels";
import { RegionTypes } from "./placeTypes.svelte";
import { REGION, RegionBlock } from "./region/block.svelte";
import { regionExtension } from "./region/extension";
import { bindRegionTypes, boundRegionTypes } from "./region/binding";
import { gesturesExtension } from "./region/gestures";
import { bookWords, countWords, lastSentence } from "./words";

/** The text an empty place title shows; none for scenes. */
export function titlePlaceholder(block: EditorBlock | undefined): string {
  if (!(block instanceof RegionBlock)) return "";
  const types = boundRegionTypes(block.wyst)?.types ?? {};
  return titlePlaceholderFor(block.config, types, block.regionType);
}

/** Text blocks that show no placeholder text of their own in a book. */
const SILENT_PLACEHOLDERS = ["paragraph", "heading", "dialogue", "blockquote", "callout", "toggle", "code"];

/**
 * Media in a book: the bytes stay in the book's own document (its `assets` map), so that the
 * saved book carries them; a file above 20 MiB is refused.
 */
export const BOOK_FILES: FilesConfig = Object.freeze({
  store: (context: BlobStoreContext) => new DocumentBlobStore(context),
  maxFileSize: 20 * 1024 * 1024,
});

/** The region commands a book does without: places are split and merged by the novel gestures. */
const UNBOUND_COMMANDS = ["region:split", "region:merge-previous", "region:merge-next"];

export interface BookEditorOptions {
  /** The editor's block types and behaviours, apart from regions, which the book configures. */
  readonly preset?: readonly Extension[];
  /** Extensions that come after the book's own (regions, novel gestures, dialogue rules). */
  readonly bookExtensions?: readonly Extension[];
  /** Where the editor reports a failing hook, action, command or serializer. */
  readonly errors?: ErrorSink;
  /** Reads the system clipboard as its owner offered it, for a paste. */
  readonly systemClipboard?: () => Promise<SystemClipboard>;
  /** Reads the files a drop names by their `file:` addresses alone. */
  readonly droppedFiles?: FilesConfig["droppedFiles"];
}

/** An error sink that writes the failure to the console and hands it to the page's error recorder. */
export function recordingErrorSink(record: (error: unknown) => void): ErrorSink {
  return (error, source) => {
    console.error(`[Wyst] ${source} failed`, error);
    const detail = error instanceof Error ? error.message : String(error);
    record(new Error(`editor: ${source} failed: ${detail}`));
  };
}

/** `source`: the book's snapshot, or the document already assembled from it; none for a new book. */
export function createBookEditor(
  source: Uint8Array | LoroDoc | undefined,
  types: RegionTypes,
  options: BookEditorOptions = {},
): Wyst {
  const text: Record<string, string | ((block: EditorBlock) => string)> = { region: titlePlaceholder };
  for (const type of SILENT_PLACEHOLDERS) text[type] = "";
  return new Wyst({
    ...(source instanceof LoroDoc ? { doc: source } : { snapshot: source }),
    stableIds: true,
    extensions: [
      ...(options.preset ?? []),
      regionExtension({ types: types.forWyst() }),
      gesturesExtension,
      dialogueRulesExtension,
      ...(options.bookExtensions ?? []),
    ],
    tab: "focus",
    keymap: Object.fromEntries(UNBOUND_COMMANDS.map((id) => [id, []])),
    placeholders: { show: "empty", text },
    countWords,
    files: { ...BOOK_FILES, systemClipboard: options.systemClipboard, droppedFiles: options.droppedFiles },
    errors: options.errors,
  });
}

/** The book's stored place types, or nothing; read straight from the assembled document. */
export function readRegionTypes(snapshot: Uint8Array, updates: readonly Uint8Array[] = []): RegionTypes | undefined {
  const doc = new LoroDoc();
  const pieces = [snapshot, ...updates].filter((bytes) => bytes.length > 0);
  if (pieces.length > 0) doc.importBatch(pieces);
  return RegionTypes.read(doc);
}

// --- manifests ----------------------------------------------------------------

export interface BookManifestFields {
  readonly format: number;
  readonly schema: number;
  readonly words: number;
  readonly lastSentence: string;
  readonly writtenBy: WrittenBy;
}

/** What the book model contributes to every saved manifest. */
export function bookManifestFields(editor: Wyst, writtenBy: WrittenBy): BookManifestFields {
  return {
    format: readerFloorOf(editor.doc),
    schema: schemaOf(editor.doc),
    words: bookWords(editor),
    lastSentence: lastSentence(lastTextLine(editor) ?? ""),
    writtenBy,
  };
}

export interface NewBookManifest {
  readonly format: 1;
  readonly schema: number;
  readonly id: string;
  readonly title: string;
  readonly words: 0;
  readonly createdAt: string;
  readonly updatedAt: string;
}

export interface NewBookOptions {
  readonly title: string;
  readonly app?: string;
  readonly typography?: unknown;
  /** Fills an imported manuscript into the new editor; the caret then starts at its beginning. */
  readonly fill?: (editor: Wyst) => void | Promise<void>;
  readonly editor?: BookEditorOptions;
  readonly now?: Date;
}

/** A new book's document and manifest, ready for the back end to create. */
export async function newBook(options: NewBookOptions): Promise<{ snapshot: Uint8Array; manifest: NewBookManifest }> {
  const types = RegionTypes.fromTemplate("novel");
  const editor = createBookEditor(undefined, types, options.editor);
  try {
    bindRegionTypes(editor, types);
    if (options.fill) await options.fill(editor);
    types.write(editor);
    if (options.typography !== undefined) writeMeta(editor, "typography", options.typography);
    if (options.fill) caretAtStart(editor);
    stampNewDocument(editor.doc, options.app ?? "unknown");
    return { snapshot: editor.doc.export({ mode: "snapshot" }), manifest: newBookManifest(options.title, options.now) };
  } finally {
    editor.destroy();
  }
}

/** The manifest of a new book: a fresh id, no words, created and updated now. */
export function newBookManifest(title: string, now = new Date()): NewBookManifest {
  const at = now.toISOString();
  return { format: 1, schema: currentSchema(), id: crypto.randomUUID(), title, words: 0, createdAt: at, updatedAt: at };
}

// --- one-off readers ------------------------------------------------------------

export interface ReadableBook<Writing> {
  readonly title: string;
  readonly engine: Wyst;
  readonly regionTypes: RegionTypes;
  readonly typography: undefined;
  readonly writing: Writing;
  readonly words: number;
}

/** The open book as a reader sees it, when the asked book is the one in the editor. */
export interface OpenBookView<Writing> {
  readonly id: string;
  readonly title: string;
  readonly editor: Wyst | undefined;
  readonly regionTypes: RegionTypes;
  readonly writing: Writing;
  readonly words: number;
}

export interface ReadableBookSources<Writing> {
  readonly openBook?: () => OpenBookView<Writing> | undefined;
  readonly readSnapshot: (id: string) => Promise<Uint8Array>;
  readonly readJournal: (id: string) => Promise<Uint8Array[]>;
  /** The writing summary of a closed book, from its writing journals and legacy statistics. */
  readonly writingOf: (id: string, editor: Wyst) => Promise<Writing>;
  readonly editor?: BookEditorOptions;
}

export interface LibraryEntryLike {
  readonly id: string;
  readonly manifest: { readonly title: string };
}

/**
 * Runs the callback on a book, open or not. A closed book is assembled and migrated in memory
 * only, and its editor is destroyed when the callback ends, also when it fails.
 */
export async function withReadableBook<Writing, T>(
  entry: LibraryEntryLike,
  callback: (book: ReadableBook<Writing>) => T | Promise<T>,
  sources: ReadableBookSources<Writing>,
): Promise<T> {
  const open = sources.openBook?.();
  if (open && open.id === entry.id && open.editor) {
    return callback({
      title: open.title,
      engine: open.editor,
      regionTypes: open.regionTypes,
      typography: undefined,
      writing: open.writing,
      words: open.words,
    });
  }
  const [snapshot, updates] = await Promise.all([sources.readSnapshot(entry.id), sources.readJournal(entry.id)]);
  const loaded = await loadBookDocument(snapshot, updates);
  const regionTypes = RegionTypes.read(loaded.doc) ?? RegionTypes.fromTemplate("novel");
  const engine = createBookEditor(loaded.doc, regionTypes, sources.editor);
  try {
    bindRegionTypes(engine, regionTypes);
    const writing = await sources.writingOf(entry.id, engine);
    return await callback({
      title: entry.manifest.title,
      engine,
      regionTypes,
      typography: undefined,
      writing,
      words: bookWords(engine),
    });
  } finally {
    engine.destroy();
  }
}
