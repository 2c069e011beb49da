// The saves of the open book, each framed with the book's full snapshot. A copy of the document
// in a worker exports and frames them, so that a 200,000-word book's export does not stall the
// keys typed meanwhile; the page only hands it the changes since the last save. Without a worker,
// or once the copy failed, the page does the work itself.
import { VersionVector, decodeImportBlobMeta, type LoroDoc } from "loro-crdt";
import { frameSave, type FramedSave, type JsonObject } from "../../backend/framing";
import type { SnapshotReply, SnapshotRequest } from "./snapshotMessages";

export interface Snapshots {
  /** The save of the document as it stands at this call; the work may finish elsewhere. */
  take(manifest: JsonObject, entries?: Record<string, Uint8Array>): Promise<FramedSave>;
  stop(): void;
}

/** The longest a snapshot waits for the worker before the document exports it itself. */
export const WORKER_PATIENCE_MS = 20_000;

const frameHere = (doc: LoroDoc, manifest: JsonObject, entries?: Record<string, Uint8Array>) =>
  frameSave(manifest, doc.export({ mode: "snapshot" }), entries);

export function snapshotsHere(doc: LoroDoc): Snapshots {
  return { take: async (manifest, entries) => frameHere(doc, manifest, entries), stop() {} };
}

type Waiting = { resolve: (save: FramedSave) => void; reject: (error: Error) => void };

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
    startVersion?: VersionVector,
  ) {
    worker.onmessage = ({ data }: MessageEvent<SnapshotReply>) => this.#receive(data);
    worker.onerror = (event) => {
      event.preventDefault();
      this.#fail(new Error(event.message || "the snapshot worker stopped"), true);
    };
    // The copy holds the start's version once it has loaded it; the takes sent before then wait
    // behind the load in the worker, rather than be exported here while the keys wait.
    try {
      this.#sent = startVersion ?? decodeImportBlobMeta(start, false).partialEndVersionVector;
    } catch {
      // Known once the worker has read it, if it can.
    }
    this.#post({ kind: "start", snapshot: start });
  }

  take(manifest: JsonObject, entries?: Record<string, Uint8Array>): Promise<FramedSave> {
    // Until the copy's version is known (or when it failed), the page does the work.
    if (this.#broken || !this.#sent) return Promise.resolve(frameHere(this.doc, manifest, entries));
    const update = this.doc.export({ mode: "update", from: this.#sent });
    const version = this.doc.oplogVersion();
    this.#sent = version;
    const id = this.#next++;
    const taken = new Promise<FramedSave>((resolve, reject) => this.#waiting.set(id, { resolve, reject }));
    this.#post({ kind: "take", id, update, version: version.encode(), manifest, ...(entries ? { entries } : {}) }, [
      update.buffer,
    ]);
    const late = setTimeout(
      () => this.#fail(new Error("the snapshot worker did not answer"), true),
      WORKER_PATIENCE_MS,
    );
    // Exported later than asked, the snapshot holds more than the changes counted with it, never
    // less: what the journal keeps beyond it is replayed without effect at the next opening.
    return taken.catch(() => frameHere(this.doc, manifest, entries)).finally(() => clearTimeout(late));
  }

  stop(): void {
    this.#fail(new Error("the book was closed"), false);
  }

  #post(message: SnapshotRequest, transfer: Transferable[] = []): void {
    this.worker.postMessage(message, transfer);
  }

  #receive(reply: SnapshotReply): void {
    if (this.#broken) return;
    if (reply.kind === "started") this.#sent ??= VersionVector.decode(reply.version);
    else if (reply.kind === "taken") this.#settle(reply.id)?.resolve(reply.save);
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

/**
 * Snapshots made by `make` when first taken, or once `start` is called: the opening starts them
 * after the writer's window is shown, since starting a worker with the whole book shares the
 * page's thread with the opening's first frames in some engines.
 */
export function deferredSnapshots(make: () => Snapshots): Snapshots & { start(): void } {
  let made: Snapshots | undefined;
  let stopped = false;
  const get = () => (made ??= make());
  return {
    start() {
      if (!stopped) get();
    },
    take: (manifest, entries) => get().take(manifest, entries),
    stop() {
      stopped = true;
      made?.stop();
    },
  };
}

/**
 * Saves framed by a copy in a worker when the page can start one, else by the page. `start` is
 * the snapshot the document was built from; `startVersion`, when known, the version it holds
 * (else read from its bytes).
 */
export function snapshotsFor(doc: LoroDoc, start: Uint8Array, startVersion?: VersionVector): Snapshots {
  if (typeof Worker !== "function") return snapshotsHere(doc);
  const worker = new Worker(new URL("./snapshotWorker.ts", import.meta.url), { type: "module", name: "snapshots" });
  return new WorkerSnapshots(doc, start, worker, startVersion);
}
