// The author tag: every commit of an open book's document carries "author:" and this
// installation's id, from the moment the id is known until the opening is released.
import type { LoroDoc } from "loro-crdt";

export const authorTag = (installId: string): string => `author:${installId}`;

const TAG_OFF = "the author tag is off for this opening, the book is untagged:";

/** Installs the tag once the id arrives; answers the stop function of the opening. */
export function tagCommits(doc: LoroDoc, installId: Promise<string>): () => void {
  let released = false;
  let unsubscribe: (() => void) | null = null;
  installId.then(
    (id) => {
      if (released) return;
      const message = authorTag(id);
      unsubscribe = doc.subscribePreCommit((commit) => {
        commit.modifier.setMessage(message);
      });
    },
    (error: unknown) => console.error(TAG_OFF, error),
  );
  return () => {
    released = true;
    unsubscribe?.();
    unsubscribe = null;
  };
}
