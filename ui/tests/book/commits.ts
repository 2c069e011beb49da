import type { LoroDoc } from "loro-crdt";

/** Records the origin of every local commit of the document from now on. */
export function recordOrigins(doc: LoroDoc): string[] {
  const origins: string[] = [];
  doc.subscribe((batch) => {
    if (batch.by === "local") origins.push(batch.origin ?? "");
  });
  return origins;
}

/** The messages of the document's changes, oldest first. */
export function changeMessages(doc: LoroDoc): string[] {
  const messages: string[] = [];
  for (const [peer, end] of doc.oplogVersion().toJSON()) {
    let counter = 0;
    while (counter < end) {
      const change = doc.getChangeAt({ peer, counter });
      messages.push(`${change.lamport}\u0000${change.message ?? ""}`);
      counter = change.counter + change.length;
    }
  }
  return messages
    .sort((a, b) => Number(a.split("\u0000")[0]) - Number(b.split("\u0000")[0]))
    .map((m) => m.split("\u0000")[1]!);
}
