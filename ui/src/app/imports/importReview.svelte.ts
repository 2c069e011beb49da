// One import review: the preview book, the questions that the analysis's unsure decisions raise,
// the answers (edits of the preview, or new options that rebuild it), the drawers, the autosave
// as a pending import, and "Create the book".
import { tick } from "svelte";
import { SvelteSet } from "svelte/reactivity";
import { readAuthorCuts, readAuthorName, writeAuthorCut } from "../author";
import type { AuthorCuts } from "../../export/surname";
import type { BookServices } from "../openBook/services";
import type { RootStore } from "../root.svelte";
import { placeTitle } from "../../import/fromManuscript";
import { RegionBlock } from "../../book/region/block.svelte";
import type { Backend } from "../../backend/backend";
import type { BlockId } from "../../wyst";
import type { AnalysisOptions, AnalysisResult, LeftAside, LeftAsideKind } from "../../import/analysis/types";
import type { ImportSource } from "../../import/intake";
import type { ManuscriptRead } from "../../import/record";
import {
  asideItems,
  keepAnswer,
  suggestionAnswer,
  suggestionsOf,
  type AsideItem,
  type Drawer,
  type Suggestion,
} from "../../import/review/drawers";
import { chapterAt, placeAsOtherLevel, removeBlocks, unwrapPlace } from "../../import/review/edits";
import {
  PLACE_KINDS,
  baselineOf,
  openingBlocks,
  planDoubtsOf,
  pointsOf,
  questionStates,
  questionsOf,
  type Baseline,
  type QuestionState,
} from "../../import/review/questions";
import { ReviewBook } from "./reviewBook.svelte";
import { PENDING_STATE_VERSION, type PendingState } from "../../import/pending-state";
import { PendingAutosave } from "../../import/review/autosave";
import { windowSettled } from "../../import/review/settled";
import { contentWords } from "../../import/review/state";

/** The pause after the last change before the review is saved as a pending import. */

export type ReviewCard = "create" | "leave";

/** What the review takes from the imports store: the import under way and its analysis. */
export interface ReviewHost {
  readonly id: string;
  /** The title of the book to be made. */
  title: string;
  readonly fileName: string;
  readonly formatKey: string;
  readonly source: ImportSource;
  readonly read: ManuscriptRead;
  readonly result: AnalysisResult;
  readonly options: AnalysisOptions;
  /** Re-analyses the read under these options. */
  restructure(options: AnalysisOptions): void;
  /** Ends the import. */
  cancel(): void;
  /** Ends the import and lists the pending imports again: the review waits in the library. */
  leaveReview(): Promise<void>;
}

export interface ReviewDeps {
  readonly app: RootStore;
  readonly backend?: Backend;
  readonly services?: BookServices;
  readonly now?: () => Date;
  /** When a scheduled autosave may hold the page: by default once the preview is drawn and the window idle. */
  readonly settled?: () => Promise<void>;
}

const logFailure = (error: unknown) => console.error("pending import:", error);

export class ImportReview {
  book = $state.raw<ReviewBook | null>(null);
  card = $state<ReviewCard | undefined>(undefined);
  drawer = $state<Drawer | undefined>(undefined);
  confirming = $state<string | undefined>(undefined);
  author = $state("");
  cuts = $state.raw<AuthorCuts>({});
  creating = $state(false);
  seen = $state.raw<ReadonlyMap<LeftAsideKind, LeftAside>>(new Map());
  readonly answered = new SvelteSet<string>();

  /** Raised after every edit made through an answer, and by every change of the preview's document. */
  private version = $state(0);
  private baseline: Baseline = new Map();
  private createdAt = "";
  private readonly autosave: PendingAutosave;
  private disposed = false;
  private unsubscribe: (() => void) | undefined;
  private waiting: AnalysisOptions | undefined;
  private readonly backend: Backend;
  private readonly services: BookServices;
  private readonly now: () => Date;
  /** When the preview shown was first seen drawn in the page. */
  private firstDrawn: number | undefined;
  /** Counts the previews asked for: only the last one asked is shown. */
  private rebuilds = 0;
  /** Settles once the preview shown is whole. */
  private wholeShown: Promise<void> = Promise.resolve();

  readonly states: QuestionState[] = $derived.by(() => {
    void this.version;
    const editor = this.book?.engine;
    // The questions point into the whole preview.
    if (!editor || !this.book || this.book.partial) return [];
    return questionStates({
      decisions: this.host.result.decisions,
      editor,
      blockIds: this.book.blockIds,
      baseline: this.baseline,
      answered: this.answered,
      openingText: this.host.options.openingText,
    });
  });
  readonly points = $derived.by(() => pointsOf(this.states, this.types));
  readonly planDoubts = $derived.by(() => planDoubtsOf(this.states));
  readonly questions = $derived.by(() => questionsOf(this.states, this.types));
  readonly openingLeftAside = $derived.by(
    () =>
      this.host.options.openingText !== "chapter" &&
      this.states.some((state) => state.kind === "opening" && state.blockId !== undefined && state.block === undefined),
  );
  readonly aside: AsideItem[] = $derived.by(() =>
    asideItems({
      seen: this.seen,
      result: this.host.result,
      options: this.host.options,
      openingLeftAside: this.openingLeftAside,
    }),
  );
  readonly suggestions: Suggestion[] = $derived.by(() => suggestionsOf(this.host.result, this.host.read));

  private constructor(
    private readonly deps: ReviewDeps,
    readonly host: ReviewHost,
  ) {
    this.backend = deps.backend ?? deps.app.library.backend;
    this.services = deps.services ?? deps.app.library.services;
    this.now = deps.now ?? (() => new Date());
    this.autosave = new PendingAutosave(
      {
        savedState: () => this.savedState(),
        read: () => host.read,
        // A preview still being written is saved once it is whole.
        snapshot: () => (this.book?.partial ? null : (this.book?.engine?.doc.export({ mode: "snapshot" }) ?? null)),
      },
      this.backend,
      () => deps.app.library.loadPending(),
      deps.settled ?? (() => windowSettled(() => this.drawnAt())),
    );
  }

  get fileName(): string {
    return this.host.fileName;
  }

  private get types() {
    return this.book?.regionTypes?.types ?? {};
  }

  private get setup() {
    return { app: this.deps.app, backend: this.backend, services: this.services, title: () => this.host.title };
  }

  /** A new review of the host's current result. */
  static async start(deps: ReviewDeps, host: ReviewHost): Promise<ImportReview> {
    const review = new ImportReview(deps, host);
    review.seen = new Map(host.result.removed.map((aside) => [aside.kind, aside]));
    review.author = readAuthorName().trim() || (host.result.meta.author ?? "").trim();
    review.cuts = readAuthorCuts();
    review.createdAt = review.now().toISOString();
    await review.rebuild();
    return review;
  }

  /** A saved review taken up again on its preview's snapshot; the host has re-analysed its read. */
  static resume(deps: ReviewDeps, host: ReviewHost, state: PendingState, snapshot: Uint8Array): ImportReview {
    const review = new ImportReview(deps, host);
    review.seen = new Map(state.seen);
    review.author = state.author;
    for (const key of state.answered) review.answered.add(key);
    review.drawer = state.drawer ?? undefined;
    review.createdAt = state.createdAt;
    review.cuts = readAuthorCuts();
    review.baseline = new Map(state.baseline);
    review.show(ReviewBook.resume(review.setup, snapshot, new Map(state.blockIds), state.edited));
    return review;
  }

  dispose(): void {
    this.disposed = true;
    this.autosave.stop();
    this.unsubscribe?.();
    this.unsubscribe = undefined;
    const book = this.book;
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && book?.engine?.selection.root?.contains(focused)) focused.blur();
    this.book = null;
    void tick().then(() => book?.release());
  }

  // ---- the preview -------------------------------------------------------------

  /**
   * Writes the preview of the host's current result and shows it. The preview shown meanwhile
   * takes no typing, which its replacement would lose; a preview finished after a newer one was
   * asked for is not shown, as it no longer follows the analysis.
   */
  private async rebuild(): Promise<void> {
    const asked = ++this.rebuilds;
    const previous = this.book;
    if (previous?.engine) previous.engine.readonly = true;
    let book: ReviewBook;
    try {
      book = await ReviewBook.build(this.setup, this.host.result.content);
    } catch (error) {
      if (asked === this.rebuilds && previous?.engine) previous.engine.readonly = previous.partial;
      throw error;
    }
    const current = () => !this.disposed && asked === this.rebuilds;
    if (!current()) return book.release();
    if (!book.partial) this.askAfresh(book);
    this.show(book);
    void tick().then(() => previous?.release());
    if (!book.partial) return this.schedule();
    // A long manuscript is shown from its opening while the rest is written; then whole, with its questions.
    this.wholeShown = book.whole.then(
      (whole) => {
        if (!current()) return whole.release();
        this.askAfresh(whole);
        this.show(whole);
        this.schedule();
        void tick().then(() => book.release());
      },
      (error: unknown) => {
        if (!current()) return;
        this.deps.app.errors.record(error);
        this.host.cancel();
      },
    );
  }

  /** The questions of a new preview, none answered yet. */
  private askAfresh(book: ReviewBook): void {
    this.baseline = baselineOf(book.engine!);
    this.answered.clear();
  }

  private show(book: ReviewBook): void {
    this.unsubscribe?.();
    this.firstDrawn = undefined;
    const doc = book.engine!.doc;
    const stopLocal = doc.subscribeLocalUpdates(() => this.schedule());
    const stopAll = doc.subscribe(() => this.version++);
    this.unsubscribe = () => {
      stopLocal();
      stopAll();
    };
    this.book = book;
  }

  private drawnAt(): number | undefined {
    if (this.firstDrawn === undefined && this.book?.engine?.selection.root?.isConnected)
      this.firstDrawn = performance.now();
    return this.firstDrawn;
  }

  // ---- answers that edit the preview ---------------------------------------------

  private stateOf(key: string): QuestionState | undefined {
    return this.states.find((state) => state.key === key);
  }

  private edited(): void {
    this.version++;
    this.schedule();
  }

  agree(key: string): void {
    this.answered.add(key);
    this.edited();
  }

  async asText(key: string): Promise<void> {
    const id = this.stateOf(key)?.blockId;
    if (id !== undefined) await this.unwrap(id);
  }

  /** The place is only text: its title is the line the file had while the analysis's title stands. */
  async unwrap(id: BlockId): Promise<void> {
    const editor = this.book?.engine;
    const place = editor?.blocks.get(id);
    if (!editor || !(place instanceof RegionBlock)) return;
    const decision = this.states.find(
      (state) => state.blockId === id && PLACE_KINDS.has(state.decision.kind),
    )?.decision;
    const item = decision ? this.host.result.content[decision.index] : undefined;
    const analysed = item?.type === "heading" ? placeTitle(item) : undefined;
    const title = decision && place.title === analysed ? decision.original : place.title;
    await unwrapPlace(editor, place, title);
    this.edited();
  }

  async asOtherLevel(key: string): Promise<void> {
    const state = this.stateOf(key);
    const editor = this.book?.engine;
    if (!state?.blockId || !editor) return;
    await placeAsOtherLevel(editor, state.blockId, state.decision.kind === "chapter" ? "part" : "chapter", this.types);
    this.edited();
  }

  async lineAsChapter(key: string): Promise<void> {
    const block = this.stateOf(key)?.block;
    const editor = this.book?.engine;
    if (!block || !editor) return;
    await chapterAt(editor, block, this.types, true);
    this.answered.add(key);
    this.edited();
  }

  async openingAsChapter(_key: string): Promise<void> {
    const editor = this.book?.engine;
    const first = editor && openingBlocks(editor)[0];
    if (!editor || !first) return;
    await chapterAt(editor, first, this.types, false);
    this.edited();
  }

  async leaveOpeningAside(_key: string): Promise<void> {
    const editor = this.book?.engine;
    if (!editor) return;
    await removeBlocks(editor, openingBlocks(editor));
    this.edited();
  }

  // ---- options and drawers --------------------------------------------------------

  /** An answer that changes the analysis: the preview is rebuilt, after a confirmation when edited. */
  async answer(key: string, options: AnalysisOptions): Promise<void> {
    if (this.book?.edited && this.confirming !== key) {
      this.confirming = key;
      this.waiting = options;
      return;
    }
    this.cancelConfirm();
    this.host.restructure({ ...this.host.options, ...options });
    const seen = new Map(this.seen);
    for (const aside of this.host.result.removed) seen.set(aside.kind, aside);
    this.seen = seen;
    await this.rebuild();
  }

  async confirm(): Promise<void> {
    const key = this.confirming;
    const options = this.waiting;
    if (key !== undefined && options) await this.answer(key, options);
  }

  cancelConfirm(): void {
    this.confirming = undefined;
    this.waiting = undefined;
  }

  keep(item: AsideItem): Promise<void> {
    const { key, options } = keepAnswer(item, this.host.options);
    return this.answer(key, options);
  }

  apply(suggestion: Suggestion): Promise<void> {
    const { key, options } = suggestionAnswer(suggestion);
    return this.answer(key, options);
  }

  toggleDrawer(drawer: Drawer): void {
    this.drawer = this.drawer === drawer ? undefined : drawer;
    this.cancelConfirm();
    this.schedule();
  }

  // ---- title and author --------------------------------------------------------------

  rename(title: string): void {
    const trimmed = title.trim();
    if (trimmed === "") return;
    this.host.title = trimmed;
    this.schedule();
  }

  setAuthor(name: string): void {
    this.author = name;
    this.schedule();
  }

  setCut(name: string, cut: number): void {
    this.cuts = writeAuthorCut(name, cut);
  }

  // ---- creating and leaving -----------------------------------------------------------

  async create(): Promise<void> {
    if (this.creating) return;
    // The points left are known once the preview is whole.
    if (this.book?.partial) {
      this.creating = true;
      try {
        await this.wholeShown;
      } finally {
        this.creating = false;
      }
    }
    if (this.points.length > 0) this.card = "create";
    else await this.createNow();
  }

  async createNow(): Promise<void> {
    if (this.creating) return;
    this.creating = true;
    try {
      await this.wholeShown;
      const book = this.book;
      const title = this.host.title;
      if (!book || book.partial || title.trim() === "") return;
      const { library, settings } = this.deps.app;
      const figures = () => {
        const { words, lastSentence } = book.manifest();
        return { words, lastSentence };
      };
      const entry = await library.importPreview({ engine: book.engine, manifest: figures }, title);
      const author = this.author.trim();
      if (author !== "" && author !== readAuthorName().trim()) settings.setAuthor(author);
      await this.discard().catch(logFailure);
      await library.openBook(entry.id);
      this.host.cancel();
    } finally {
      this.creating = false;
    }
  }

  askToLeave(): void {
    this.drawer = undefined;
    this.card = "leave";
  }

  closeCard(): void {
    this.card = undefined;
  }

  async confirmCard(): Promise<void> {
    if (this.card === "create") await this.createNow();
    else if (this.card === "leave") await this.later();
  }

  /** "Resume later": saved at once, then the review waits in the library. */
  async later(): Promise<void> {
    this.card = undefined;
    await this.save();
    await this.host.leaveReview();
  }

  async abandon(): Promise<void> {
    await this.discard();
    this.host.cancel();
  }

  /** Closes the card; the question with the key, else the item's block, comes to the middle of the view. */
  async goTo(index: number, key: string): Promise<void> {
    this.card = undefined;
    const id = this.book?.blockIds.get(index);
    const block = id === undefined ? undefined : this.book?.engine?.blocks.get(id);
    // A far place of a long preview is drawn first, with the question it holds.
    if (block && !block.element) this.book?.engine?.drawBlock(block);
    await tick();
    const question = document.querySelector(`[data-question="${CSS.escape(key)}"]`);
    const target = question ?? block?.element;
    const motion = matchMedia("(prefers-reduced-motion: reduce)").matches ? "auto" : "smooth";
    target?.scrollIntoView({ block: "center", behavior: motion });
  }

  // ---- the autosave --------------------------------------------------------------------

  private schedule(): void {
    if (!this.disposed) this.autosave.schedule();
  }

  savedState(): PendingState {
    const host = this.host;
    return {
      version: PENDING_STATE_VERSION,
      id: host.id,
      title: host.title.trim(),
      fileName: host.fileName,
      formatKey: host.formatKey,
      source: host.source,
      options: host.options,
      author: this.author,
      answered: [...this.answered],
      seen: [...this.seen],
      baseline: [...this.baseline],
      blockIds: [...(this.book?.blockIds ?? [])],
      edited: this.book?.edited ?? false,
      drawer: this.drawer ?? null,
      words: contentWords(host.result.content),
      points: this.points.length,
      createdAt: this.createdAt,
      updatedAt: this.now().toISOString(),
    };
  }

  /** Saves after the save under way, whatever its outcome; a disposed review saves nothing. */
  async save(): Promise<void> {
    await this.wholeShown;
    return this.autosave.save();
  }

  /** Drops the pending import, after the save under way. */
  async discard(): Promise<void> {
    this.disposed = true;
    await this.autosave.discard(this.host.id);
  }
}
