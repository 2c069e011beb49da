// The book open in the editor: its opening (snapshot plus crash-journal replay), the journaling
// of every local change, and the save cycle that writes the book file and trims the journal.
import {
  BookGoals,
  MigrationError,
  RegionTypes,
  Typography,
  bindRegionTypes,
  bookManifestFields,
  bookWords,
  createBookEditor,
  drawAround,
  recordingErrorSink,
  loadBookDocument,
  migrationSteps,
  readMeta,
  readStoredCaret,
  sameCaret,
  writeMeta,
  writeStoredCaret,
  writtenBy,
  type StoredCaret,
  type TypographyValues,
  type WrittenBy,
} from "../../book";
import { regionsOf } from "../../book/region/regions.svelte";
import type { Backend, LibraryEntry, Manifest } from "../../backend/backend";
import type { Wyst } from "../../wyst";
import type { RootStore } from "../root.svelte";
import { afterPaint } from "./afterPaint";
import { caretTarget, placeCaret, selectionStart } from "./caret";
import { JournalUpdatesSkipped, sortJournal } from "./journalEntries";
import type { BookServices, WritingSession } from "./services";
import { deferredSnapshots, snapshotsHere, type Snapshots } from "./snapshots";

export type SaveStatus = "saved" | "pending" | "saving" | "error";

/** A book's file and its crash journal, as the back end reads them for an opening. */
export type BookReading = Promise<[Uint8Array, Awaited<ReturnType<Backend["journalRead"]>>]>;

export function readBook(backend: Backend, id: string): BookReading {
  return Promise.all([backend.openBook(id), backend.journalRead(id)]);
}

/** The pause after the last change before the book is saved. */
export const SAVE_PAUSE_MS = 2000;
/** The longest a book stays unsaved while changes keep coming. */
export const LONGEST_UNSAVED_MS = 30_000;

type Step = () => Promise<void>;

export class OpenBook {
  entry = $state.raw<LibraryEntry>() as LibraryEntry;
  status = $state<SaveStatus>("saved");
  lastError = $state.raw<unknown>(null);
  planOpen = $state(false);
  engine = $state.raw<Wyst | null>(null);
  regionTypes = $state.raw<RegionTypes | null>(null);
  typography = $state.raw<Typography | null>(null);
  stopListening: (() => void) | null = null;
  stopTagging: (() => void) | null = null;
  stopTrackingCaret: (() => void) | null = null;
  pauseTimer: ReturnType<typeof setTimeout> | undefined;
  private cancelOverdue: (() => void) | undefined;
  dirtySince: number | null = null;
  saving: Promise<void> = Promise.resolve();
  journalQueue: Promise<void> = Promise.resolve();
  journaled = 0;
  /** Local changes whose journal step waits for their frame to be painted. */
  unjournaled: Uint8Array[] = [];
  private hurryJournal: (() => void) | undefined;
  private draining = 0;
  caret: StoredCaret | null = null;
  writtenBy: WrittenBy | null = null;
  snapshots: Snapshots | null = null;
  readonly session: WritingSession | null;
  readonly goals: BookGoals | null;

  constructor(
    readonly app: RootStore,
    entry: LibraryEntry,
    readonly backend: Backend,
    readonly services: BookServices,
  ) {
    this.entry = entry;
    this.session = services.session?.(this) ?? null;
    this.goals = services.goals?.(this) ?? null;
  }

  get id(): string {
    return this.entry.id;
  }

  get title(): string {
    return this.entry.manifest.title;
  }

  get storedCaret(): StoredCaret | null {
    return this.engine ? (readStoredCaret(this.engine.doc) ?? null) : null;
  }

  /** The figures a feedback message reports. */
  words(): number {
    return this.engine ? bookWords(this.engine) : 0;
  }

  places(): number {
    return this.engine ? (regionsOf(this.engine)?.list.length ?? 0) : 0;
  }

  // ---- opening ------------------------------------------------------------------

  /** Opens the book from `reading`, read now unless the library read it ahead. */
  async open(reading: BookReading = readBook(this.backend, this.id)): Promise<void> {
    this.session?.prepare();
    const [snapshot, journal] = await reading;
    const { readable: updates, skipped } = sortJournal(journal);
    if (skipped.length > 0) {
      const failure = new JournalUpdatesSkipped(this.id, skipped, journal.length);
      this.app.errors.record(failure);
      console.error("crash journal:", failure.message);
    }
    this.writtenBy = await writtenBy(this.services.appVersion);
    const loaded = await loadBookDocument(snapshot, updates, migrationSteps, {
      app: this.writtenBy.tansel,
      keep: (from) => this.keepBeforeMigration(from),
    });
    // The editor takes over the assembled document: a long book is read from its bytes only once.
    const stored = RegionTypes.read(loaded.doc);
    const types = stored ?? RegionTypes.fromTemplate("novel");
    this.regionTypes = types;
    const errors = recordingErrorSink((error) => this.app.errors.record(error));
    const editor = createBookEditor(loaded.doc, types, { ...this.services.editor, errors });
    this.engine = editor;
    const snapshots = deferredSnapshots(() =>
      (this.services.snapshots ?? snapshotsHere)(editor.doc, loaded.snapshot, loaded.version),
    );
    this.snapshots = snapshots;
    const identity = this.app.identity;
    if (this.services.authorTag && identity) this.stopTagging = this.services.authorTag(editor.doc, identity.id());
    bindRegionTypes(editor, types);
    this.replayJournal(editor, updates, journal.length);
    // Before the view first draws the book: a long one starts with the places around the caret.
    const drawing = drawAround(editor, caretTarget(editor, this.storedCaret)?.block);
    this.stopListening = editor.doc.subscribeLocalUpdates((update) => {
      this.record(update);
      this.changed();
    });
    // What the opening wrote itself (a migration, a repair) is in no file yet, and every later
    // change depends on it: without it in the journal, a crash before the next save would leave
    // the journaled changes unreadable.
    if (editor.doc.oplogVersion().compare(loaded.stored) !== 0)
      this.record(editor.doc.export({ mode: "update", from: loaded.stored }));
    if (!stored || stored.completed) types.write(editor);
    // A book without its own typography shows the defaults, not the writer's last choice.
    this.typography = Typography.read(editor.doc) ?? new Typography();
    this.planOpen = readMeta(editor.doc, "planOpen") === true;
    await this.session?.load(editor);
    this.goals?.load(editor);
    this.caret = this.storedCaret;
    this.trackCaret(editor);
    const placed = placeCaret(editor, this.caret, () => this.engine).catch((error) => console.error("caret:", error));
    // The far places are drawn once the caret is back and shown: the writer's window comes first.
    drawing?.holdUntil(placed);
    void placed.then(() => snapshots.start());
    if (loaded.migrated) {
      this.dirtySince ??= Date.now();
      try {
        await this.save();
      } catch (error) {
        console.error("the save after the migration failed, the next change retries:", error);
      }
    }
  }

  private async keepBeforeMigration(from: number): Promise<void> {
    try {
      await this.backend.keepBeforeFormat(this.id, from);
    } catch (error) {
      throw new MigrationError("A copy of the book could not be kept before updating it, so it was not updated", error);
    }
  }

  /**
   * The journal's updates are in the assembled document already: they only count as unsaved.
   * `entries` counts every entry of the journal, the skipped ones too, so that the trim after the
   * next save empties the journal of what this opening read.
   */
  replayJournal(editor: Wyst, updates: readonly Uint8Array[], entries = updates.length): void {
    if (entries === 0) return;
    for (const update of updates) editor.importRemote(update);
    this.journaled = entries;
    this.changed();
  }

  trackCaret(editor: Wyst): void {
    const document = editor.selection.root?.ownerDocument ?? window.document;
    // Read once after the frame that shows the move: the caret kept for the next opening and the
    // focus's return is not needed in the key's own frame, and a run of moves needs one read.
    let pending: (() => void) | undefined;
    const onChange = () =>
      (pending ??= afterPaint(() => {
        pending = undefined;
        this.readCaret();
      }));
    document.addEventListener("selectionchange", onChange);
    this.stopTrackingCaret = () => {
      document.removeEventListener("selectionchange", onChange);
      pending?.();
    };
  }

  readCaret(): void {
    const start = this.engine ? selectionStart(this.engine) : undefined;
    if (start) this.caret = start;
  }

  setPlanOpen(open: boolean): void {
    this.planOpen = open;
    if (this.engine) writeMeta(this.engine, "planOpen", open);
  }

  changeTypography(change: Partial<TypographyValues>): void {
    if (this.engine && this.typography) this.typography.change(change, this.engine);
  }

  /** Ends what the opening started; saves nothing (the library store flushes first). */
  release(): void {
    this.cancelTimer();
    this.session?.stop();
    this.goals?.stop();
    for (const stop of [this.stopTrackingCaret, this.stopListening, this.stopTagging]) stop?.();
    this.stopTrackingCaret = this.stopListening = this.stopTagging = null;
    this.snapshots?.stop();
    this.snapshots = null;
    this.engine?.destroy();
    this.engine = null;
  }

  // ---- the crash journal ----------------------------------------------------------

  /**
   * Journals a local change once the frame that shows it is painted: the request is not part of
   * the key's frame. Changes made before the step runs go with it, each its own entry, in order.
   */
  record(update: Uint8Array): void {
    this.unjournaled.push(update);
    if (this.unjournaled.length > 1) return;
    void this.enqueueJournal(async () => {
      if (this.draining === 0) await this.paintedOrHurried();
      for (const update of this.unjournaled.splice(0)) {
        try {
          await this.backend.journalAppend(this.id, update);
          this.journaled += 1;
        } catch (error) {
          console.error("crash journal:", error);
        }
      }
    });
  }

  /** Runs the step after every journal step queued before it; a failure leaves the queue going. */
  enqueueJournal(step: Step): Promise<void> {
    this.journalQueue = this.journalQueue.then(step).catch((error) => console.error("crash journal:", error));
    return this.journalQueue;
  }

  trimJournal(count: number): void {
    if (count === 0) return;
    void this.enqueueJournal(async () => {
      await this.backend.journalTrim(this.id, count);
      this.journaled -= count;
    });
  }

  /** Settles after the next paint, or at once when a drain of the journal starts. */
  private paintedOrHurried(): Promise<void> {
    return new Promise<void>((done) => {
      const cancel = afterPaint(() => this.hurryJournalStep());
      this.hurryJournal = () => {
        cancel();
        done();
      };
    });
  }

  private hurryJournalStep(): void {
    const hurry = this.hurryJournal;
    this.hurryJournal = undefined;
    hurry?.();
  }

  /**
   * Waits until no journal step is left, including those queued while waiting. Whoever waits
   * for the journal (a save, the flush at closing) does not wait for a frame.
   */
  async drainJournal(): Promise<void> {
    this.draining++;
    try {
      this.hurryJournalStep();
      let queue: Promise<void>;
      do {
        queue = this.journalQueue;
        await queue;
      } while (queue !== this.journalQueue);
    } finally {
      this.draining--;
    }
  }

  // ---- the save cycle -------------------------------------------------------------

  changed(): void {
    this.status = "pending";
    const now = Date.now();
    this.dirtySince ??= now;
    this.cancelTimer();
    // Past the longest wait the save starts once the frame showing this change is painted, not in
    // the handling of the key that made it: the key's frame does not wait on the save's share of
    // the page's work.
    if (now - this.dirtySince >= LONGEST_UNSAVED_MS) this.cancelOverdue = afterPaint(() => this.saveUnawaited());
    else this.pauseTimer = setTimeout(() => this.saveUnawaited(), SAVE_PAUSE_MS);
  }

  /** Queues a save after those already queued; settles with this save. */
  save(): Promise<void> {
    this.cancelTimer();
    this.saving = this.saving.catch(() => {}).then(() => this.write());
    return this.saving;
  }

  async write(): Promise<void> {
    const editor = this.engine;
    if (!editor || this.dirtySince === null) return;
    this.readCaret();
    if (this.caret && !sameCaret(this.caret, this.storedCaret ?? undefined)) writeStoredCaret(editor, this.caret);
    // The count must see every append queued before the snapshot and every earlier trim, or a
    // trim still waiting in the queue would be counted twice.
    await this.drainJournal();
    this.cancelTimer();
    this.dirtySince = null;
    this.status = "saving";
    try {
      // Taken now, exported and framed maybe elsewhere: the count is of the changes it holds.
      const writing = this.session?.takeEntries();
      const save = (this.snapshots ?? snapshotsHere(editor.doc)).take(this.manifest(), writing?.entries);
      const count = this.journaled;
      this.entry = await this.backend.sendSave(await save);
      writing?.saved();
      this.trimJournal(count);
      if (this.dirtySince === null) this.status = "saved";
      this.lastError = null;
    } catch (error) {
      this.dirtySince ??= Date.now();
      this.status = "error";
      this.lastError = error;
      throw error;
    }
  }

  /** The manifest sent with a save: the stored one with what the book is now. */
  manifest(): Manifest {
    const editor = this.engine;
    if (!editor) throw new Error("the book has no editor to save");
    const { writtenBy, ...figures } = bookManifestFields(editor, this.writtenBy ?? NO_WRITER);
    const session = this.session;
    return {
      ...this.entry.manifest,
      ...figures,
      ...(this.writtenBy ? { writtenBy } : {}),
      ...(this.caret ? { caret: { block: this.caret.block, offset: this.caret.offset } } : {}),
      ...(session
        ? {
            sessions: session.sessions,
            ...(session.firstSessionAt ? { firstSessionAt: session.firstSessionAt } : {}),
            writingDays: session.writingDays,
          }
        : {}),
      updatedAt: new Date().toISOString(),
    };
  }

  /** Saves what is not saved yet, after any save under way; fails when that save fails. */
  async flush(): Promise<void> {
    this.session?.closeStretch();
    if (this.engine) {
      this.engine.selection.sync();
      this.readCaret();
    }
    if (this.caret && !sameCaret(this.caret, this.storedCaret ?? undefined)) this.dirtySince ??= Date.now();
    if (this.dirtySince === null) await this.saving.catch(() => {});
    if (this.dirtySince !== null) await this.save();
    await this.drainJournal();
  }

  private saveUnawaited(): void {
    this.save().catch((error) => {
      this.app.errors.record(error);
      console.error("[save] the book was not saved:", error);
    });
  }

  private cancelTimer(): void {
    clearTimeout(this.pauseTimer);
    this.pauseTimer = undefined;
    this.cancelOverdue?.();
    this.cancelOverdue = undefined;
  }
}

/** Stands in while no record was read; the manifest then leaves `writtenBy` out. */
const NO_WRITER: WrittenBy = { tansel: "", wyst: "", loro: "" };
