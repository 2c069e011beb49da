// What the pile picture asks of its scene as its inputs change: the top sheet's title always, and
// a new fall or settle only when what is shown is another pile.

import type { ShowMode } from "./simulation";
import type { Arrival } from "./figures";
import { wordsOf } from "../words";

export type PileInputs = {
  /** The title typed in the new-book zone; null outside the zone. */
  draft: string | null;
  /** The title being edited in a rename; null when none is. */
  renaming: string | null;
  /** The row shown: its id, title and word count; null without a row. */
  entry: { id: string; title: string; words: unknown } | null;
  arrival: Arrival | null;
};

export type Title = { text: string; fresh: boolean; untitled: boolean; caret: boolean };
export type PileOrder = { title: Title; show: { words: number; mode: ShowMode } | null };

/** Keeps the key of what it last showed ("new" for the zone, a row's id, "" for no row). */
export class PileFeed {
  private key: string | null = null;
  private draft = "";
  private arrivalWords = -1;
  private arrivalPhase = "";

  /** Forgets what was shown: the next inputs are shown as new. */
  reset(): void {
    this.key = null;
  }

  next({ draft, renaming, entry, arrival }: PileInputs): PileOrder {
    if (draft !== null) {
      const words = arrival?.phase === "ready" ? wordsOf(arrival.words) : 0;
      const phase = arrival?.phase ?? "idle";
      const falls =
        this.key !== "new" || words !== this.arrivalWords || (phase === "reading" && this.arrivalPhase !== "reading");
      this.key = "new";
      this.draft = draft;
      this.arrivalWords = words;
      this.arrivalPhase = phase;
      return {
        title: { text: draft, fresh: arrival?.phase !== "refused", untitled: false, caret: false },
        show: falls ? { words, mode: "fall" } : null,
      };
    }
    if (renaming !== null)
      return { title: { text: renaming, fresh: false, untitled: renaming.trim() === "", caret: true }, show: null };
    const key = entry?.id ?? "";
    const words = wordsOf(entry?.words);
    const title = entry?.title ?? "";
    // A book just created from the zone keeps the pile that fell while its title was typed.
    const justCreated = this.key === "new" && words === 0 && title === this.draft.trim();
    const settles = key !== this.key && !justCreated;
    this.key = key;
    this.arrivalWords = -1;
    this.arrivalPhase = "";
    return {
      title: { text: title, fresh: entry === null, untitled: false, caret: false },
      show: settles ? { words, mode: "settle" } : null,
    };
  }
}
