// The one import under way: a road starts a reading, the store follows it from "reading" to
// "ready" or "refused", and a newer import or a cancel makes every late answer harmless.

import { backend as defaultBackend, type Backend } from "../../backend/backend";
import { ManuscriptIntake, type Analyse, type PreparedImport } from "../../import/intake";
import type { Clipboard } from "../../import/pasted/pasted";
import type { ImportPhase, ImportsMember } from "../members";
import type { RootStore } from "../root.svelte";
import { refusalKind, type RefusalKind } from "./refusal";

/** A reading is shown at least this long, so a quick one does not flicker past. */
export const READING_SHOWN_MS = 450;

export type ImportsCalls = Pick<Backend, "importRead" | "importReadBytes" | "takeOpenedImports">;

/** The last segment of a path, after its last slash or backslash. */
export const lastSegment = (path: string): string => path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class ImportsStore<Result = unknown> implements ImportsMember {
  phase = $state<ImportPhase>("idle");
  /** A new random id for every reading; empty when idle. */
  id = $state("");
  fileName = $state("");
  /** "paste" for a paste, the source's format when ready, the refusal kind when refused. */
  formatKey = $state("");
  error = $state<RefusalKind | "">("");
  prepared = $state.raw<PreparedImport<Result> | null>(null);
  readonly reviewing = null;
  private generation = 0;
  private readonly intake: ManuscriptIntake<Result>;

  constructor(
    readonly app: RootStore,
    analyse: Analyse<Result>,
    private readonly calls: ImportsCalls = defaultBackend,
    private readonly shownMs = READING_SHOWN_MS,
  ) {
    this.intake = new ManuscriptIntake(calls, analyse);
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

  cancel(): void {
    this.generation++;
    this.phase = "idle";
    this.id = "";
    this.fileName = "";
    this.formatKey = "";
    this.error = "";
    this.prepared = null;
  }

  /** Unfinished reviews are taken up by the review, which is not part of this store yet. */
  async resume(_id: string): Promise<void> {}

  private async reading(name: string, formatKey: string, read: () => Promise<PreparedImport<Result>>): Promise<void> {
    this.cancel();
    const generation = this.generation;
    const began = Date.now();
    this.id = crypto.randomUUID();
    this.phase = "reading";
    this.fileName = name;
    this.formatKey = formatKey;
    let outcome: { prepared: PreparedImport<Result> } | { failure: unknown };
    try {
      outcome = { prepared: await read() };
    } catch (failure) {
      outcome = { failure };
    }
    await pause(Math.max(0, this.shownMs - (Date.now() - began)));
    if (generation !== this.generation) return;
    if ("prepared" in outcome) {
      this.prepared = outcome.prepared;
      this.formatKey = formatKey || outcome.prepared.source.format;
      this.phase = "ready";
    } else {
      this.error = refusalKind(outcome.failure);
      this.formatKey = this.error;
      this.phase = "refused";
    }
  }
}
