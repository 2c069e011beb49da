// The one call by which the imports store opens a review: a new one on its ready import, or the
// unfinished one of a pending import, taken up from its saved state and its preview's snapshot.

import type { PendingState } from "../../import/pending-state";
import { ImportReview as Review, type ReviewHost } from "./importReview.svelte";
import type { ImportReview } from "../members";
import type { RootStore } from "../root.svelte";
import type { ImportsStore } from "./store.svelte";

export interface SavedReview {
  state: PendingState;
  snapshot: Uint8Array;
}

export type OpenReview = (imports: ImportsStore, saved?: SavedReview) => Promise<ImportReview>;

/** The ready import as the review reads it: what the writer answers re-analyses it in the store. */
function hostOf(imports: ImportsStore): ReviewHost {
  const { read, result, source } = imports;
  if (!read || !result || !source) throw new Error("the import has nothing to review");
  return {
    id: imports.id,
    get title() {
      return imports.title;
    },
    set title(title: string) {
      imports.title = title;
    },
    fileName: imports.fileName,
    formatKey: imports.formatKey,
    source,
    read,
    get result() {
      return imports.result ?? result;
    },
    get options() {
      return imports.options;
    },
    restructure: (options) => imports.restructure(options),
    cancel: () => imports.cancel(),
    leaveReview: () => imports.leaveReview(),
  };
}

/** Opens the import review of the app's imports store. */
export function importReviewOpener(app: RootStore): OpenReview {
  return async (imports, saved) => {
    const host = hostOf(imports);
    return saved ? Review.resume({ app }, host, saved.state, saved.snapshot) : Review.start({ app }, host);
  };
}
