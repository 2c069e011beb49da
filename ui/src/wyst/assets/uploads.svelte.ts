// Uploads of stored media to a host the embedding application configures. Without a host
// nothing is uploaded and every stored file is ready at once. The uploads follow the document
// (a file no block uses stops uploading), survive a restart through an outbox, and are retried
// automatically with exponential back-off after a restart.
import type { LoroEventBatch } from "loro-crdt";
import { SvelteMap } from "svelte/reactivity";
import { forgetReading, keptReading, type NodeData } from "../nodeData";
import type { Files } from "./files.svelte";
import { cutMessage, isHash, reasonOf, writeProps, type MediaStatus, type Reason } from "./references";

export interface UploadOptions {
  signal: AbortSignal;
  onProgress: (fraction: number) => void;
}

/** The host: uploads the file and answers its hosted address. */
export type UploadHost = (file: File, options: UploadOptions) => Promise<{ ref?: string }>;

export interface OutboxRecord {
  hash: string;
  attempts: number;
  state: "pending" | "error";
  updatedAt: number;
}

export interface Outbox {
  list(): Promise<OutboxRecord[]>;
  put(record: OutboxRecord): Promise<void>;
  delete(hash: string): Promise<void>;
  clear(): Promise<void>;
  readonly size: number;
}

export class MemoryOutbox implements Outbox {
  readonly #records = new Map<string, OutboxRecord>();
  async list(): Promise<OutboxRecord[]> {
    return [...this.#records.values()].map((record) => ({ ...record }));
  }
  async put(record: OutboxRecord): Promise<void> {
    this.#records.set(record.hash, { ...record });
  }
  async delete(hash: string): Promise<void> {
    this.#records.delete(hash);
  }
  async clear(): Promise<void> {
    this.#records.clear();
  }
  get size(): number {
    return this.#records.size;
  }
}

export interface RetrySettings {
  initialDelay: number;
  maxDelay: number;
  maxAttempts: number;
}

export type AutoRetryOption = false | Partial<Record<keyof RetrySettings, unknown>> | undefined;

const RETRY_DEFAULTS: RetrySettings = { initialDelay: 2000, maxDelay: 60_000, maxAttempts: 8 };

const valid = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : fallback;

/** The retry settings, invalid values taking the defaults; none when automatic retries are off. */
export function retrySettings(option: AutoRetryOption): RetrySettings | undefined {
  if (option === false) return undefined;
  const given = typeof option === "object" && option !== null ? option : {};
  return {
    initialDelay: valid(given.initialDelay, RETRY_DEFAULTS.initialDelay),
    maxDelay: valid(given.maxDelay, RETRY_DEFAULTS.maxDelay),
    maxAttempts: Math.max(1, Math.floor(valid(given.maxAttempts, RETRY_DEFAULTS.maxAttempts))),
  };
}

/** The wait before automatic attempt n + 1 (n made): at once, then doubling up to the ceiling. */
export function retryDelay(attemptsMade: number, settings: RetrySettings): number {
  return attemptsMade === 0 ? 0 : Math.min(settings.maxDelay, settings.initialDelay * 2 ** (attemptsMade - 1));
}

interface InFlight {
  controller: AbortController;
  cause: "cancel" | "released" | undefined;
  referenced: boolean;
  promise: Promise<boolean>;
}

const isFailing = (status: unknown) => status === "error";

export class Uploader {
  readonly #files: Files;
  readonly #host: UploadHost | undefined;
  readonly #outbox: Outbox;
  readonly #retry: RetrySettings | undefined;
  readonly #inFlight = new Map<string, InFlight>();
  readonly #progress = new SvelteMap<string, number>();
  readonly #mirror = new Map<string, OutboxRecord>();
  #ready = false;
  #resumed: Promise<void> = Promise.resolve();
  #scheduled = false;
  #running: Promise<void> | undefined;
  #rerun = false;
  readonly #candidates = new Set<string>();
  readonly #attempts = new Map<string, number>();
  readonly #timers = new Map<string, ReturnType<typeof setTimeout>>();
  readonly #exhausted = new Set<string>();
  #onlineListener: (() => void) | undefined;
  #unsubscribe: (() => void) | undefined;
  #disposed = false;

  constructor(files: Files, options: { host?: UploadHost; outbox?: Outbox; autoRetry?: AutoRetryOption }) {
    this.#files = files;
    this.#host = typeof options.host === "function" ? options.host : undefined;
    this.#outbox = options.outbox ?? new MemoryOutbox();
    this.#retry = retrySettings(options.autoRetry);
  }

  get hosted(): boolean {
    return this.#host !== undefined;
  }

  needsUpload(hash: string): boolean {
    return this.hosted && !this.#files.indexEntry(hash)?.url;
  }

  start(): void {
    const doc = this.#files.wyst.doc;
    this.#unsubscribe = this.#files.wyst.track(doc.subscribe((batch) => this.#follow(batch)));
    this.#resumed = this.#startUp();
  }

  async #startUp(): Promise<void> {
    try {
      for (const record of await this.#outbox.list()) this.#mirror.set(record.hash, record);
    } catch (error) {
      this.#warn(`files: could not read the upload outbox: ${String(error)}`);
    }
    try {
      await this.#pass(true);
    } catch (error) {
      this.#warn(`files: could not resume the uploads: ${String(error)}`);
    }
    this.#ready = true;
    if (this.#rerun) this.scheduleReconcile();
    this.#setUpRetries();
  }

  whenResumed(): Promise<void> {
    return this.#resumed;
  }

  // ---- following the document

  #follow(batch: LoroEventBatch): void {
    const indexId = this.#files.wyst.doc.getMap("assetIndex").id;
    let reconcile = false;
    for (const event of batch.events) {
      if (event.target === indexId) this.#files.forgetMissing();
      if (batch.by === "import") continue;
      const diff = event.diff;
      if (diff.type === "map" && ("ref" in diff.updated || "status" in diff.updated)) reconcile = true;
      if (diff.type === "tree" && this.#inFlight.size > 0) reconcile = true;
    }
    if (reconcile) this.scheduleReconcile();
  }

  scheduleReconcile(): void {
    if (this.#scheduled || this.#disposed) return;
    this.#scheduled = true;
    queueMicrotask(() => {
      this.#scheduled = false;
      void this.reconcile();
    });
  }

  /** One reconciliation; one asked for before start-up is done, or while one runs, runs after it. */
  reconcile(): Promise<void> {
    if (!this.#ready || this.#running) {
      this.#rerun = true;
      return this.#running ?? this.#resumed;
    }
    const run = async () => {
      do {
        this.#rerun = false;
        try {
          await this.#pass(false);
        } catch (error) {
          this.#warn(`files: upload pass failed: ${String(error)}`);
        }
      } while (this.#rerun);
    };
    this.#running = run().finally(() => (this.#running = undefined));
    return this.#running;
  }

  /** Live nodes by hash, and the hashes some of whose nodes are pending. */
  #collect(): { used: Set<string>; pending: Set<string> } {
    const used = new Set<string>();
    const pending = new Set<string>();
    for (const { ref, status } of this.#references()) {
      const hash = this.#files.hashOf(ref);
      if (!hash || !isHash(hash)) continue;
      used.add(hash);
      if (status === "pending") pending.add(hash);
    }
    return { used, pending };
  }

  /**
   * Every live node's reference and status. Right after the editor's first build, the nodes
   * read then serve while the document is unchanged: a long book's every node is not read
   * again. This pass is that reading's last reader, so it lets it go (its strings are the whole
   * book's text).
   */
  #references(): Iterable<NodeData> {
    const doc = this.#files.wyst.doc;
    const reading = keptReading(doc);
    forgetReading(doc);
    if (reading) return reading.data.values();
    return this.#files
      .nodesWith(() => true)
      .map((node) => ({ ref: node.data.get("ref"), status: node.data.get("status") }));
  }

  async #pass(resuming: boolean): Promise<void> {
    let nodes = this.#collect();
    if (resuming) {
      let changed = false;
      for (const record of [...this.#mirror.values()]) {
        const { hash } = record;
        if (!nodes.used.has(hash) || this.#files.indexEntry(hash)?.url || !(await this.#files.store.has(hash))) {
          await this.#forget(hash);
          continue;
        }
        if (record.state === "pending" && this.hosted) {
          const ready = this.#files.nodesOf(hash).filter((node) => node.data.get("status") === "ready");
          if (ready.length > 0) {
            await this.#files.silentWrite(() => ready.forEach((node) => writeProps(node, { status: "pending" })));
            changed = true;
          }
        }
      }
      if (changed) nodes = this.#collect();
    }
    for (const [hash, upload] of this.#inFlight) {
      if (nodes.used.has(hash)) upload.referenced = true;
      else if (upload.referenced) {
        upload.cause = "released";
        upload.controller.abort();
      }
    }
    for (const hash of nodes.pending) {
      if (this.#inFlight.has(hash)) continue;
      await this.#files.whenStored(hash);
      if (this.#inFlight.has(hash)) continue;
      if (this.#files.indexEntry(hash)?.url) await this.#setStatus(hash, ["pending"], "ready");
      else if (await this.#files.store.has(hash)) {
        if (this.hosted) void this.upload(hash);
        else await this.#setStatus(hash, ["pending"], "ready");
      }
    }
  }

  // ---- one upload

  upload(hash: string): Promise<boolean> {
    const running = this.#inFlight.get(hash);
    if (running) return running.promise;
    if (!this.needsUpload(hash)) return Promise.resolve(this.#files.indexEntry(hash)?.url !== undefined);
    const entry: InFlight = {
      controller: new AbortController(),
      cause: undefined,
      referenced: this.#files.nodesOf(hash).length > 0,
      promise: Promise.resolve(false),
    };
    this.#inFlight.set(hash, entry);
    entry.promise = this.#run(hash, entry);
    return entry.promise;
  }

  async #run(hash: string, entry: InFlight): Promise<boolean> {
    const signal = entry.controller.signal;
    try {
      const attempts = (this.#mirror.get(hash)?.attempts ?? 0) + 1;
      if (this.#candidates.has(hash)) this.#attempts.set(hash, (this.#attempts.get(hash) ?? 0) + 1);
      await this.#record({ hash, attempts, state: "pending", updatedAt: Date.now() });
      const blob = await this.#files.store.get(hash);
      if (!blob) throw new Error("the local copy of the file is gone");
      const meta = this.#files.indexEntry(hash) ?? (await this.#files.store.stat(hash));
      const file = new File([blob], meta?.name ?? "", { type: meta?.mime || blob.type || "application/octet-stream" });
      const host = this.#host;
      if (!host) throw new Error("no host configured");
      if (signal.aborted) throw new Error("aborted");
      const answer = await host(file, {
        signal,
        onProgress: (fraction) => {
          if (this.#inFlight.get(hash) === entry && Number.isFinite(fraction))
            this.#progress.set(hash, Math.min(1, Math.max(0, fraction)));
        },
      });
      if (signal.aborted && entry.cause !== "released") throw new Error("aborted");
      const url = typeof answer?.ref === "string" ? answer.ref : "";
      await this.#files.silentWrite(() => {
        if (url !== "") {
          const indexed = this.#files.indexEntry(hash);
          this.#files.setIndexEntry(hash, {
            mime: indexed?.mime || file.type,
            name: indexed?.name || file.name,
            size: indexed?.size ?? file.size,
            url,
          });
        }
        this.#writeStatus(hash, ["pending", "error"], "ready");
      });
      this.#files.forgetMissing();
      await this.#forget(hash);
      this.#clearRetry(hash);
      return true;
    } catch (error) {
      if (entry.cause === "cancel") {
        await this.#setStatus(hash, ["pending"], "error", reasonOf("cancelled"));
        await this.#markFailed(hash);
      } else if (entry.cause !== "released") {
        const message = error instanceof Error ? error.message : String(error);
        this.#warn(`files: upload of ${hash} failed: ${message}`);
        await this.#setStatus(
          hash,
          ["pending"],
          "error",
          reasonOf("upload-failed", cutMessage(`The upload failed: ${message}`)),
        );
        await this.#markFailed(hash);
        this.#scheduleCandidate(hash);
      }
      return false;
    } finally {
      this.#inFlight.delete(hash);
      this.#progress.delete(hash);
      this.scheduleReconcile();
    }
  }

  async #record(record: OutboxRecord): Promise<void> {
    this.#mirror.set(record.hash, record);
    try {
      await this.#outbox.put(record);
    } catch (error) {
      this.#warn(`files: outbox write failed: ${String(error)}`);
    }
  }

  async #markFailed(hash: string): Promise<void> {
    const record = this.#mirror.get(hash);
    await this.#record({ hash, attempts: record?.attempts ?? 1, state: "error", updatedAt: Date.now() });
  }

  async #forget(hash: string): Promise<void> {
    this.#mirror.delete(hash);
    try {
      await this.#outbox.delete(hash);
    } catch (error) {
      this.#warn(`files: outbox write failed: ${String(error)}`);
    }
  }

  #writeStatus(hash: string, from: readonly MediaStatus[], status: MediaStatus, reason?: Reason): void {
    for (const node of this.#files.nodesOf(hash)) {
      if (from.includes(node.data.get("status") as MediaStatus)) writeProps(node, { status, reason });
    }
  }

  #setStatus(hash: string, from: readonly MediaStatus[], status: MediaStatus, reason?: Reason): Promise<void> {
    return this.#files.silentWrite(() => this.#writeStatus(hash, from, status, reason));
  }

  // ---- the writer's controls

  progressOf(hash: string): number | undefined {
    return this.#progress.get(hash);
  }

  isUploading(hash: string): boolean {
    return this.#inFlight.has(hash);
  }

  async retry(hash: string): Promise<boolean> {
    const running = this.#inFlight.get(hash);
    if (running) return running.promise;
    if (!this.hosted) return false;
    if (this.#files.indexEntry(hash)?.url) {
      await this.#setStatus(hash, ["pending", "error"], "ready");
      return true;
    }
    if (!(await this.#files.store.has(hash))) return false;
    await this.#setStatus(hash, ["error"], "pending");
    return this.upload(hash);
  }

  cancel(hash: string): boolean {
    const running = this.#inFlight.get(hash);
    if (!running) return false;
    running.cause = "cancel";
    running.controller.abort();
    return true;
  }

  pendingUploads(): number {
    const recorded = this.#ready ? this.#mirror.size : 0;
    if (recorded > 0) return recorded;
    return this.#inFlight.size > 0 ? 1 : 0;
  }

  // ---- automatic retries

  #setUpRetries(): void {
    if (!this.#retry || !this.hosted || this.#disposed) return;
    for (const hash of this.#mirror.keys()) this.#candidates.add(hash);
    for (const [hash, record] of this.#mirror)
      if (record.state === "error" && !this.#inFlight.has(hash)) this.#scheduleCandidate(hash);
    if (this.#candidates.size > 0 && typeof globalThis.addEventListener === "function") {
      this.#onlineListener = () => this.#online();
      globalThis.addEventListener("online", this.#onlineListener, { once: true });
    }
  }

  #online(): void {
    this.#onlineListener = undefined;
    for (const hash of this.#candidates) {
      if (!this.#exhausted.has(hash) && !this.#timers.has(hash)) continue;
      clearTimeout(this.#timers.get(hash));
      this.#timers.delete(hash);
      this.#exhausted.delete(hash);
      this.#attempts.set(hash, 0);
      this.#scheduleCandidate(hash);
    }
  }

  #failsVisibly(hash: string): boolean {
    return this.#files
      .nodesOf(hash)
      .some(
        (node) =>
          isFailing(node.data.get("status")) && (node.data.get("reason") as Reason | undefined)?.code !== "cancelled",
      );
  }

  #scheduleCandidate(hash: string): void {
    const settings = this.#retry;
    if (!settings || this.#disposed || !this.#candidates.has(hash)) return;
    if (
      this.#timers.has(hash) ||
      this.#inFlight.has(hash) ||
      this.#files.indexEntry(hash)?.url ||
      !this.#failsVisibly(hash)
    )
      return;
    const made = this.#attempts.get(hash) ?? 0;
    if (made >= settings.maxAttempts) {
      this.#exhausted.add(hash);
      return;
    }
    const timer = setTimeout(
      () => {
        this.#timers.delete(hash);
        if (globalThis.navigator?.onLine === false) {
          this.#exhausted.add(hash);
          return;
        }
        if (this.#files.indexEntry(hash)?.url || !this.#failsVisibly(hash)) return;
        void this.retry(hash).then((ok) => {
          if (!ok) this.#scheduleCandidate(hash);
        });
      },
      retryDelay(made, settings),
    );
    this.#timers.set(hash, timer);
  }

  #clearRetry(hash: string): void {
    clearTimeout(this.#timers.get(hash));
    this.#timers.delete(hash);
    this.#attempts.delete(hash);
    this.#exhausted.delete(hash);
  }

  dispose(): void {
    this.#disposed = true;
    for (const timer of this.#timers.values()) clearTimeout(timer);
    this.#timers.clear();
    this.#exhausted.clear();
    if (this.#onlineListener) globalThis.removeEventListener?.("online", this.#onlineListener);
    this.#onlineListener = undefined;
    this.#unsubscribe?.();
  }

  #warn(message: string): void {
    this.#files.wyst.warn(message);
  }
}
