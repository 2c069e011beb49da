// A copy of the open book's document kept in a worker, so that the full snapshot a save needs is
// exported, and the save framed, away from the page's thread, where they would hold up the keys
// typed meanwhile.
import { LoroDoc, VersionVector } from "loro-crdt";
import { frameSave } from "../../backend/framing";
import type { SnapshotReply, SnapshotRequest } from "./snapshotMessages";

let doc: LoroDoc | undefined;

const reply = (message: SnapshotReply, transfer: Transferable[] = []) => self.postMessage(message, { transfer });

self.onmessage = ({ data }: MessageEvent<SnapshotRequest>) => {
  try {
    if (data.kind === "start") {
      doc = new LoroDoc();
      doc.import(data.snapshot);
      reply({ kind: "started", version: doc.oplogVersion().encode() });
      return;
    }
    if (!doc) throw new Error("the worker holds no book");
    doc.import(data.update);
    // A copy behind the page's document would save a book without its last changes.
    if (VersionVector.decode(data.version).compare(doc.oplogVersion()) !== 0)
      throw new Error("the copy does not match the book");
    const save = frameSave(data.manifest, doc.export({ mode: "snapshot" }), data.entries);
    reply({ kind: "taken", id: data.id, save }, [save.body.buffer]);
  } catch (error) {
    reply({
      kind: "failed",
      id: data.kind === "take" ? data.id : undefined,
      message: error instanceof Error ? error.message : String(error),
    });
  }
};
