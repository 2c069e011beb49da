// The one import under way: a road starts a reading, the store follows it from "reading" to
// "ready" or "refused", keeps the read and its analysis, and starts, resumes and ends its review.
// A newer import or a cancel raises the generation, which makes every late answer harmless.

import { tick } from "svelte";
import { backend as defaultBackend, type Backend } from "../../backend/backend";
import type { AnalysisOptions, AnalysisResult } from "../../import/analysis/types";
import { ManuscriptIntake, type ImportSource, type PreparedImport } from "../../import/intake";
import type { Clipboard } from "../../import/pasted/pasted";
import { checkedPendingState } from "../../import/pending-state";
import type { ManuscriptRead } from "../../import/record";
import type { ImportPhase, ImportReview, ImportsMember } from "../members";
import type { RootStore } from "../root.svelte";
import { refusalKind, type RefusalKind } from "./refusal";
import type { OpenReview } from "./review";
import { foundCounts, formatLabel, importStats, leftOutLine, summarySentence } from "./summary";

/** A reading is shown at least this long, so a quick one does not flicker past. */
export const READING_SHOWN_MS = 450;

export type Analyse = (read: ManuscriptRead, options?: AnalysisOptions) => AnalysisResult;
export type ImportsCalls = Pick<Backend, "importRead" | "importReadBytes" | "takeOpenedImports" | "loadPendingImport">;

/** The last segment of a path, after its last slash or backslash. */
export const lastSegment = (path: string): string =>
  path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);

/** A file's name without its last extension: the title of a manuscript whose meta names none. */
const withoutExtension = (name: string): string => {
  const dot = name.lastIndexOf(".");
  return (dot > 0 ? name.slice(0, dot) : name).trim();
};

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class ImportsStore implements ImportsMember {
  phase = $state<ImportPhase>("idle");
  /** A new random id for every reading, and the id of a resumed pending import; empty when idle. */
  id = $state("");
  fileName = $state("");
  /** "paste" for a paste, the source's format when ready, the refusal kind when refused. */
  formatKey = $state("");
  /** The title of the book to be made; the writer may edit it. */
  title = $state("");
  error = $state<RefusalKind | "">("");
  source = $state.raw<ImportSource | null>(null);
  read = $state.raw<ManuscriptRead | null>(null);
  result = $state.raw<AnalysisResult | null>(null);
  options = $state.raw<AnalysisOptions>({});
  reviewing = $state.raw<ImportReview | null>(null);
  /** Set while a review is being started or resumed: only one at a time. */
  starting = $state(false);

  readonly formatLabel = $derived(formatLabel(this.formatKey));
  readonly found = $derived(this.result ? foundCounts(this.result) : null);
  readonly stats = $derived(this.result && this.found ? importStats(this.result, this.found) : null);
  readonly summary = $derived(
    this.result && this.found ? summarySentence(this.found, this.found.scenes, this.result.stats.dialogueLines) : "",
  );
  readonly leftOut = $derived(this.result ? leftOutLine(this.result) : "");

  private generation = 0;
  private readonly intake: ManuscriptIntake<AnalysisResult>;

  constructor(
    readonly app: RootStore,
    private readonly analyse: Analyse,
    private readonly openReview: OpenReview,
    private readonly calls: ImportsCalls = defaultBackend,
    private readonly shownMs = READING_SHOWN_MS,
  ) {
    this.intake = new ManuscriptIntake(calls, (read) => analyse(read));
  }

  get active(): boolean {
    return this.phase !== "idle";
  }

  fromFile(file: File): Promise<void> {
    return this.reading(file.name, "", () => this.intake.importFile(file));
  }

  fromPath(path: string): Promise<void> {
    return this.reading(lastSegment(path), "", () => this.intake.importPath(path));
  }

  fromPaste(clipboard: Clipboard): Promise<void> {
    return this.reading("", "paste", async () => this.intake.importPaste(clipboard));
  }

  /** The manuscripts named at launch: the open book is closed and the first is read, the others ignored. */
  async takeOpened(): Promise<void> {
    let paths: string[];
    try {
      paths = await this.calls.takeOpenedImports();
    } catch (error) {
      console.error("[imports] the manuscripts named at launch could not be taken:", error);
      return;
    }
    const first = paths[0];
    if (first === undefined) return;
    await this.app.library.closeBook();
    await this.fromPath(first);
  }

  /** Ends the import: a review under way is disposed once the screen no longer shows it. */
  cancel(): void {
    this.generation++;
    const review = this.reviewing;
    this.reviewing = null;
    if (review) void tick().then(() => review.dispose());
    this.phase = "idle";
    this.id = "";
    this.fileName = "";
    this.formatKey = "";
    this.title = "";
    this.error = "";
    this.source = null;
    this.read = null;
    this.result = null;
    this.options = {};
  }

  /** The analysis of the read under other options. */
  restructure(options: AnalysisOptions): void {
    if (!this.read) return;
    this.options = options;
    this.result = this.analyse(this.read, options);
  }

  async review(): Promise<boolean> {
    if (this.phase !== "ready" || !this.result || this.title.trim() === "") return false;
    if (this.reviewing || this.starting) return true;
    this.starting = true;
    try {
      this.adopt(this.generation, await this.openReview(this));
    } finally {
      this.starting = false;
    }
    return true;
  }

  /** Takes up a pending import's review; any failure ends the import and reaches the caller. */
  async resume(id: string): Promise<void> {
    if (this.reviewing || this.starting) return;
    this.starting = true;
    try {
      const loaded = await this.calls.loadPendingImport(id);
      this.cancel();
      const generation = this.generation;
      const state = checkedPendingState(loaded.meta);
      const read = loaded.read as ManuscriptRead;
      this.id = id;
      this.fileName = state.fileName;
      this.formatKey = state.formatKey;
      this.source = state.source;
      this.options = state.options;
      this.title = state.title;
      this.read = read;
      this.result = this.analyse(read, state.options);
      this.phase = "ready";
      this.adopt(generation, await this.openReview(this, { state, snapshot: loaded.loro }));
    } catch (error) {
      this.cancel();
      throw error;
    } finally {
      this.starting = false;
    }
  }

  /** The review waits in the library: the import ends and the pending rows are listed again. */
  async leaveReview(): Promise<void> {
    this.cancel();
    await this.app.library.loadPending();
  }

  /** A review that finished starting after its import ended is disposed at once. */
  private adopt(generation: number, review: ImportReview): void {
    if (generation === this.generation) this.reviewing = review;
    else review.dispose();
  }

  private async reading(
    name: string,
    formatKey: string,
    read: () => Promise<PreparedImport<AnalysisResult>>,
  ): Promise<void> {
    this.cancel();
    const generation = this.generation;
    const began = Date.now();
    this.id = crypto.randomUUID();
    this.phase = "reading";
    this.fileName = name;
    this.formatKey = formatKey;
    let outcome: { prepared: PreparedImport<AnalysisResult> } | { failure: unknown };
    try {
      outcome = { prepared: await read() };
    } catch (failure) {
      outcome = { failure };
    }
    await pause(Math.max(0, this.shownMs - (Date.now() - began)));
    if (generation !== this.generation) return;
    if ("prepared" in outcome) {
      const { source, read: manuscript, result } = outcome.prepared;
      this.source = source;
      this.read = manuscript;
      this.result = result;
      this.formatKey = formatKey || source.format;
      this.title = result.meta.title?.trim() || (formatKey === "paste" ? "" : withoutExtension(name));
      this.phase = "ready";
    } else {
      this.error = refusalKind(outcome.failure);
      this.formatKey = this.error;
      this.phase = "refused";
    }
  }
}
