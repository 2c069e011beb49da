// The autosave of an import review into its pending-import file: a save 1,200 ms after the last
// change, once the window has settled (its export of a long preview holds the page for seconds),
// saves chained one at a time (the back end must never see two writes of one file at once), and a
// discard that waits for the save under way before it drops the file.

import type { Backend, PendingImportMeta } from "../../backend/backend";
import type { PendingState } from "../pending-state";

export const AUTOSAVE_MS = 1200;

/** What a save writes, built when its turn comes. */
export interface ReviewContent {
  savedState(): PendingState;
  /** The manuscript's read, saved so that a resume can analyse it again. */
  read(): unknown;
  /** A full snapshot of the preview's document; null while the review has no preview. */
  snapshot(): Uint8Array | null;
}

export type AutosaveCalls = Pick<Backend, "savePendingImport" | "dropPendingImport">;

export class PendingAutosave {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private chain: Promise<void> = Promise.resolve();
  private stopped = false;

  constructor(
    private readonly review: ReviewContent,
    private readonly calls: AutosaveCalls,
    /** The library lists its pending imports again after every save and drop. */
    private readonly listAgain: () => Promise<void>,
    /** Resolves when a scheduled save may hold the page; an asked-for save does not wait for it. */
    private readonly settled: () => Promise<void> = () => Promise.resolve(),
    private readonly delayMs = AUTOSAVE_MS,
  ) {}

  get disposed(): boolean {
    return this.stopped;
  }

  /** A save after the pause and once settled, replacing the one scheduled before; a failure is only logged. */
  schedule(): void {
    if (this.stopped) return;
    clearTimeout(this.timer);
    const timer = setTimeout(async () => {
      await this.settled();
      // A change while settling scheduled its own save; an asked-for save took this one's place.
      if (this.timer !== timer) return;
      await this.save().catch((error) => console.error("pending import:", error));
    }, this.delayMs);
    this.timer = timer;
  }

  /** Saves once the previous save has ended, whatever its outcome; the caller sees this one's. */
  save(): Promise<void> {
    clearTimeout(this.timer);
    this.timer = undefined;
    const turn = this.chain.then(() => this.write());
    this.chain = turn.catch(() => undefined);
    return turn;
  }

  /** No further save: a save waiting its turn is skipped. */
  stop(): void {
    this.stopped = true;
    clearTimeout(this.timer);
  }

  /** Stops, waits for the save under way, then drops the file. */
  async discard(id: string): Promise<void> {
    this.stop();
    await this.chain;
    await this.calls.dropPendingImport(id);
    await this.listAgain();
  }

  private async write(): Promise<void> {
    if (this.stopped) return;
    const snapshot = this.review.snapshot();
    if (!snapshot) return;
    // The state is plain JSON; its declared fields only lack the index signature of a JSON object.
    const meta = this.review.savedState() as unknown as PendingImportMeta;
    await this.calls.savePendingImport(meta, this.review.read(), snapshot);
    await this.listAgain();
  }
}
