// The imports store as far as the review uses it: one ready import of a read, analysed again
// under each answer's options, whose review the screen shows.
import type { ImportPhase, ImportsMember } from "../../../src/app/members";
import type { RootStore } from "../../../src/app/root.svelte";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import type { AnalysisOptions, AnalysisResult } from "../../../src/import/analysis/types";
import type { ImportSource } from "../../../src/import/intake";
import type { ManuscriptRead } from "../../../src/import/record";
import { ImportReview, type ReviewHost } from "../../../src/app/imports/importReview.svelte";

export class ReviewImports implements ImportsMember, ReviewHost {
  phase = $state<ImportPhase>("idle");
  reviewing = $state.raw<ImportReview | null>(null);
  starting = false;
  id = "6f1c1b7e-2d7a-4c55-9a51-1f0f3c6c2a10";
  title = $state("");
  fileName = "";
  formatKey = "docx";
  source: ImportSource = { format: "docx", name: "" };
  read = $state.raw<ManuscriptRead>({
    paragraphs: [],
    meta: {},
    counts: { footnotes: 0, comments: 0, trackedChanges: false, textBoxes: 0 } as ManuscriptRead["counts"],
  });
  result = $state.raw<AnalysisResult>(analyzeManuscript(this.read));
  options = $state.raw<AnalysisOptions>({});
  cancelled = 0;
  left = 0;

  constructor(private readonly app: RootStore) {}

  /** The review of a read, as the store starts it once the import is ready. */
  async reviewRead(read: ManuscriptRead, fileName: string, title: string): Promise<void> {
    this.read = read;
    this.fileName = fileName;
    this.source = { format: "docx", name: fileName };
    this.title = title;
    this.options = {};
    this.result = analyzeManuscript(read);
    this.phase = "ready";
    this.reviewing = await ImportReview.start({ app: this.app }, this);
  }

  restructure(options: AnalysisOptions): void {
    this.options = options;
    this.result = analyzeManuscript(this.read, options);
  }

  cancel(): void {
    this.cancelled += 1;
    const review = this.reviewing;
    this.reviewing = null;
    this.phase = "idle";
    queueMicrotask(() => review?.dispose());
  }

  async leaveReview(): Promise<void> {
    this.left += 1;
    this.cancel();
    await this.app.library.loadPending();
  }

  async fromFile(): Promise<void> {}
  async fromPath(): Promise<void> {}
  async fromPaste(): Promise<void> {}
  async takeOpened(): Promise<void> {}
  async resume(): Promise<void> {}
  async review(): Promise<boolean> {
    return this.reviewing !== null;
  }
}
