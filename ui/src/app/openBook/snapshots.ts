// The full snapshots that the saves of the open book write. A copy of the document in a worker
// exports them, so that a 200,000-word book's export does not stall the keys typed meanwhile;
// the page only hands it the changes since the last save. Without a worker, or once the copy
// failed, the document exports them itself.
import { VersionVector, type LoroDoc } from "loro-crdt";
import type { SnapshotReply, SnapshotRequest } from "./snapshotMessages";

export interface Snapshots {
  /** The document's full snapshot as it stands at this call; the export may finish elsewhere. */
  take(): Promise<Uint8Array>;
  stop(): void;
}

/** The longest a snapshot waits for the worker before the document exports it itself. */
export const WORKER_PATIENCE_MS = 20_000;

const exportHere = (doc: LoroDoc) => doc.export({ mode: "snapshot" });

export function snapshotsHere(doc: LoroDoc): Snapshots {
  return { take: async () => exportHere(doc), stop() {} };
}

type Waiting = { resolve: (snapshot: Uint8Array) => void; reject: (error: Error) => void };

class WorkerSnapshots implements Snapshots {
  /** What the copy holds; unset until it has loaded the book, and after a failure. */
  #sent: VersionVector | undefined;
  #broken = false;
  #next = 0;
  readonly #waiting = new Map<number, Waiting>();

  constructor(
    private readonly doc: LoroDoc,
    start: Uint8Array,
    private readonly worker: Worker,
  ) {
    worker.onmessage = ({ data }: MessageEvent<SnapshotReply>) => this.#receive(data);
    worker.onerror = (event) => {
      event.preventDefault();
      this.#fail(new Error(event.message || "the snapshot worker stopped"), true);
    };
    this.#post({ kind: "start", snapshot: start });
  }

  take(): Promise<Uint8Array> {
    // Until the copy holds the book (or when it failed), the snapshot is exported here.
    if (this.#broken || !this.#sent) return Promise.resolve(exportHere(this.doc));
    const update = this.doc.export({ mode: "update", from: this.#sent });
    const version = this.doc.oplogVersion();
    this.#sent = version;
    const id = this.#next++;
    const taken = new Promise<Uint8Array>((resolve, reject) => this.#waiting.set(id, { resolve, reject }));
    this.#post({ kind: "take", id, update, version: version.encode() }, [update.buffer]);
    const late = setTimeout(() => this.#fail(new Error("the snapshot worker did not answer"), true), WORKER_PATIENCE_MS);
    // Exported later than asked, the snapshot holds more than the changes counted with it, never
    // less: what the journal keeps beyond it is replayed without effect at the next opening.
    return taken.catch(() => exportHere(this.doc)).finally(() => clearTimeout(late));
  }

  stop(): void {
    this.#fail(new Error("the book was closed"), false);
  }

  #post(message: SnapshotRequest, transfer: Transferable[] = []): void {
    this.worker.postMessage(message, transfer);
  }

  #receive(reply: SnapshotReply): void {
    if (this.#broken) return;
    if (reply.kind === "started") this.#sent = VersionVector.decode(reply.version);
    else if (reply.kind === "taken") this.#settle(reply.id)?.resolve(reply.snapshot);
    else this.#fail(new Error(reply.message), true);
  }

  #settle(id: number): Waiting | undefined {
    const waiting = this.#waiting.get(id);
    this.#waiting.delete(id);
    return waiting;
  }

  #fail(error: Error, report: boolean): void {
    if (report) console.error("snapshot worker, the page exports the snapshots from now on:", error.message);
    this.#broken = true;
    this.#sent = undefined;
    this.worker.terminate();
    for (const id of [...this.#waiting.keys()]) this.#settle(id)?.reject(error);
  }
}

/** Snapshots from a copy in a worker when the page can start one, else from the document. */
export function snapshotsFor(doc: LoroDoc, start: Uint8Array): Snapshots {
  if (typeof Worker !== "function") return snapshotsHere(doc);
  const worker = new Worker(new URL("./snapshotWorker.ts", import.meta.url), { type: "module", name: "snapshots" });
  return new WorkerSnapshots(doc, start, worker);
}
