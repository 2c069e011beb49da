// The one call by which the imports store opens a review: a new one on its ready import, or the
// unfinished one of a pending import, taken up from its saved state and its preview's snapshot.

import type { PendingState } from "../../import/pending-state";
import type { ImportReview } from "../members";
import type { ImportsStore } from "./store.svelte";

export interface SavedReview {
  state: PendingState;
  snapshot: Uint8Array;
}

export type OpenReview = (imports: ImportsStore, saved?: SavedReview) => Promise<ImportReview>;
