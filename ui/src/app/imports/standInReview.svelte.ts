// A plain review that stands in for the import review until its own model and screen come: its
// preview holds the manuscript's text as paragraphs, its questions are the decisions the analysis
// was not sure of, and it keeps, autosaves and resumes the state a pending import carries.

import { tick } from "svelte";
import type { Backend } from "../../backend/backend";
import { RegionTypes, createBookEditor } from "../../book";
import { bindRegionTypes } from "../../book/editor";
import { lastSentence } from "../../book/words";
import type { ContentItem } from "../../import/analysis/types";
import { PENDING_STATE_VERSION, type PendingState, type ReviewDrawer } from "../../import/pending-state";
import { lastTextLine, type Wyst } from "../../wyst";
import type { PreviewBook } from "../library.svelte";
import type { ImportReview } from "../members";
import { defaultServices } from "../openBook/services";
import { PendingAutosave } from "./autosave";
import type { SavedReview } from "./review";
import type { ImportsStore } from "./store.svelte";
import { contentWords } from "./summary";

type JsonBlock = { type: string; content: { text: string; italic?: true; bold?: true }[] };

/** Every item with text becomes a block; headings become paragraphs of their title. */
function blocksOf(content: readonly ContentItem[]): { blocks: JsonBlock[]; indexes: number[] } {
  const blocks: JsonBlock[] = [];
  const indexes: number[] = [];
  content.forEach((item, index) => {
    const heading = item.type === "heading" ? [item.label, item.title].filter((text) => text !== "").join(": ") : "";
    const runs =
      item.type === "heading" ? [{ text: heading }] : item.type === "sceneBreak" ? [] : item.runs.filter((run) => run.text !== "");
    if (runs.every((run) => run.text === "")) return;
    blocks.push({ type: item.type === "dialogue" ? "dialogue" : "paragraph", content: runs });
    indexes.push(index);
  });
  return { blocks, indexes };
}

const serialized = (engine: Wyst): string => JSON.stringify(engine.serialize("json"));

export type ReviewCalls = Pick<Backend, "savePendingImport" | "dropPendingImport">;

export class StandInReview implements ImportReview {
  drawer = $state<ReviewDrawer>(null);
  answered = $state.raw<ReadonlySet<string>>(new Set());
  creating = $state(false);
  author = "";
  /** Words of the analysed content, as the pending row shows them. */
  private readonly words: number;
  readonly book: PreviewBook & { readonly engine: Wyst; readonly title: string };
  private readonly autosave: PendingAutosave;
  private readonly stopListening: () => void;

  private constructor(
    private readonly imports: ImportsStore,
    private readonly engine: Wyst,
    private readonly blockIds: [number, string][],
    /** The serialisation the preview was built with; empty when it counts as edited from the start. */
    private readonly built: string,
    private readonly createdAt: string,
    calls: ReviewCalls,
  ) {
    const words = contentWords(imports.result?.content ?? []);
    this.words = words;
    this.book = {
      engine,
      get title() {
        return imports.title;
      },
      manifest: () => ({ words, lastSentence: lastSentence(lastTextLine(engine) ?? "") }),
    };
    const library = imports.app.library;
    this.autosave = new PendingAutosave(
      { savedState: () => this.savedState(), read: () => imports.read, snapshot: () => engine.doc.export({ mode: "snapshot" }) },
      calls,
      () => library.loadPending(),
    );
    this.stopListening = engine.doc.subscribeLocalUpdates(() => this.autosave.schedule());
  }

  /** A new review of the store's ready import; its first autosave comes after the usual pause. */
  static async start(imports: ImportsStore, calls: ReviewCalls): Promise<StandInReview> {
    const engine = StandInReview.editor();
    const { blocks, indexes } = blocksOf(imports.result?.content ?? []);
    if (blocks.length > 0) await engine.importJSON({ version: "1", blocks });
    const blockIds = indexes.map((index, at): [number, string] => [index, engine.children[at]?.id ?? ""]);
    const review = new StandInReview(imports, engine, blockIds, serialized(engine), new Date().toISOString(), calls);
    review.author = imports.result?.meta.author?.trim() ?? "";
    review.autosave.schedule();
    return review;
  }

  /** A pending import's review, as it was saved; resuming schedules no save. */
  static resume(imports: ImportsStore, saved: SavedReview, calls: ReviewCalls): StandInReview {
    const { state, snapshot } = saved;
    const engine = StandInReview.editor(snapshot);
    const review = new StandInReview(imports, engine, state.blockIds, state.edited ? "" : serialized(engine), state.createdAt, calls);
    review.author = state.author;
    review.drawer = state.drawer;
    review.answered = new Set(state.answered);
    return review;
  }

  private static editor(snapshot?: Uint8Array): Wyst {
    const types = RegionTypes.fromTemplate("novel");
    const engine = createBookEditor(snapshot, types, defaultServices.editor);
    bindRegionTypes(engine, types);
    return engine;
  }

  /** The keys of the decisions the analysis was not sure of. */
  get questions(): string[] {
    const decisions = this.imports.result?.decisions ?? [];
    return decisions.filter((decision) => !(decision.confidence === "sure" && decision.applied)).map((d) => `${d.kind}:${d.index}`);
  }

  get points(): number {
    return this.questions.filter((key) => !this.answered.has(key)).length;
  }

  get edited(): boolean {
    return serialized(this.engine) !== this.built;
  }

  agree(key: string): void {
    this.answered = new Set([...this.answered, key]);
    this.autosave.schedule();
  }

  toggleDrawer(drawer: "aside" | "suggest"): void {
    this.drawer = this.drawer === drawer ? null : drawer;
    this.autosave.schedule();
  }

  rename(title: string): void {
    const trimmed = title.trim();
    if (trimmed === "") return;
    this.imports.title = trimmed;
    this.autosave.schedule();
  }

  savedState(): PendingState {
    const imports = this.imports;
    return {
      version: PENDING_STATE_VERSION,
      id: imports.id,
      title: imports.title.trim(),
      fileName: imports.fileName,
      formatKey: imports.formatKey,
      source: imports.source ?? { format: "", name: "" },
      options: imports.options,
      author: this.author,
      answered: [...this.answered],
      seen: (imports.result?.removed ?? []).map((item) => [item.kind, item]),
      baseline: [],
      blockIds: this.blockIds,
      edited: this.edited,
      drawer: this.drawer,
      words: this.words,
      points: this.points,
      createdAt: this.createdAt,
      updatedAt: new Date().toISOString(),
    };
  }

  save(): Promise<void> {
    return this.autosave.save();
  }

  /** "Resume later": saved first; a failed save keeps the review open. */
  async later(): Promise<void> {
    await this.save();
    await this.imports.leaveReview();
  }

  async abandon(): Promise<void> {
    await this.autosave.discard(this.imports.id);
    this.imports.cancel();
  }

  async createNow(): Promise<void> {
    const imports = this.imports;
    const title = imports.title.trim();
    if (this.creating || title === "") return;
    this.creating = true;
    try {
      const library = imports.app.library;
      const entry = await library.importPreview(this.book, title);
      await this.autosave.discard(imports.id).catch((error) => console.error("pending import:", error));
      await library.openBook(entry.id);
      imports.cancel();
    } finally {
      this.creating = false;
    }
  }

  dispose(): void {
    this.autosave.stop();
    this.stopListening();
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && focused.closest(".wyst-editor")) focused.blur();
    void tick().then(() => this.engine.destroy());
  }
}

/** The review opener the imports store is given while the review comes as this stand-in. */
export const openStandInReview =
  (calls: ReviewCalls) =>
  async (imports: ImportsStore, saved?: SavedReview): Promise<ImportReview> =>
    saved ? StandInReview.resume(imports, saved, calls) : StandInReview.start(imports, calls);
