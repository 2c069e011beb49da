// The engine's asset store (`files`): stores media by content hash, shows them through object
// addresses held while in view, carries them through the clipboard, adopts pasted media and
// moves the document's old inline media into a persistent store. Faults never throw into the
// editor: they become statuses and reasons on the blocks, and debug warnings.
import type { LoroMap, LoroTreeNode } from "loro-crdt";
import { SvelteMap } from "svelte/reactivity";
import type { FragmentItem } from "../extension";
import { checkAddress } from "../links";
import type { System, Wyst } from "../wyst.svelte";
import {
  ASSETS_MAP,
  MemoryBlobStore,
  readInlineEntry,
  type AssetMeta,
  type BlobStore,
  type BlobStoreOption,
} from "./blob-store";
import {
  assetIdOf,
  assetRef,
  FileRejectedError,
  fromBase64,
  hashBytes,
  isHash,
  isPendingRef,
  PENDING_PREFIX,
  reasonOf,
  writeProps,
  SILENT_FILES_ORIGIN,
  toBase64,
  tooLargeReason,
  type MediaStatus,
  type Reason,
  type ReasonCode,
} from "./references";
import { Uploader, type UploadHost, type Outbox, type AutoRetryOption } from "./uploads.svelte";

const INLINE_LIMIT = 2_097_152;
const INLINE_CACHE_LIMIT = 33_554_432;
const DATA_ADDRESS_LIMIT = 1_048_576;
const SILENT_PRECOMMITS = 3;
export const INDEX_MAP = "assetIndex";

export interface FilesConfig {
  store?: BlobStoreOption;
  outbox?: Outbox;
  maxInlineSize?: number;
  maxFileSize?: number;
  onBeforePersist?: UploadHost;
  autoRetry?: AutoRetryOption;
  resolve?: (address: string) => string;
  /**
   * The system clipboard as the program that owns it offered it, read for every paste that is not
   * the engine's own copy: a window's web view may rewrite the HTML, give no type for a text and
   * leave out the image.
   */
  systemClipboard?: () => Promise<SystemClipboard>;
  /**
   * The files of a drop that lists addresses and carries no file (a file manager's drag on a
   * window's web view, which shows the page no address of a local file), each read by the host up
   * to `most` bytes; those it cannot read are left out.
   */
  droppedFiles?: (most: number) => Promise<DroppedFile[]>;
}

/** A dropped address and the file the host read from it. */
export interface DroppedFile {
  uri: string;
  file: File;
}

/** What the system clipboard offers; an empty text is one it does not offer. */
export interface SystemClipboard {
  html?: string;
  text?: string;
  files?: readonly File[];
}

export interface IndexEntry extends AssetMeta {
  url?: string;
}

export interface StoredFile {
  id: string;
  ref: string;
  meta: AssetMeta;
}

export interface StagedFile {
  id: string;
  ref: string;
  props: { status?: MediaStatus; reason?: Reason };
}

export interface InlineAsset {
  id: string;
  data: Uint8Array;
  type: string;
  name: string;
}

/** What the clipboard carries of a file: its bytes in base64, or the note that they were left out. */
export type EmbeddedAsset = AssetMeta & ({ data: string } | { omitted: true });

type Address = string | null;
type Offered = { bytes: Uint8Array; mime: string; name: string } | undefined;

const positive = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) && value > 0 ? value : fallback;
const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const megabytes = (bytes: number) => (bytes / 1_048_576).toFixed(1);

/** Every item of the list and of their children, depth first. */
function eachItem(items: readonly FragmentItem[], visit: (item: FragmentItem) => void): void {
  for (const item of items) {
    visit(item);
    if (item.children) eachItem(item.children, visit);
  }
}

function mapItems(items: readonly FragmentItem[], change: (item: FragmentItem) => FragmentItem): FragmentItem[] {
  return items.map((item) => {
    const changed = change(item);
    return changed.children ? { ...changed, children: mapItems(changed.children, change) } : changed;
  });
}

export class Files implements System {
  /** The engine's asset store, made on first use. */
  static get(wyst: Wyst): Files {
    const existing = wyst.systems.get("files");
    if (existing instanceof Files) return existing;
    const files = new Files(wyst);
    wyst.systems.set("files", files);
    return files;
  }

  readonly wyst: Wyst;
  readonly store: BlobStore;
  readonly maxInlineSize: number;
  readonly maxFileSize: number | undefined;
  readonly revokeGraceMs = 1000;
  readonly uploader: Uploader;
  readonly #resolveAddress: ((address: string) => string) | undefined;
  readonly #index: LoroMap;
  readonly #legacy: LoroMap;
  readonly #addresses = new SvelteMap<string, Address>();
  readonly #holders = new Map<string, number>();
  readonly #loading = new Set<string>();
  readonly #inline = new Map<string, { bytes: Uint8Array; type: string; name: string }>();
  #inlineTotal = 0;
  readonly #warming = new Set<string>();
  readonly #jobs = new Map<string, Promise<void>>();
  readonly #temporary = new SvelteMap<string, string>();
  readonly #movedLegacy = new Map<string, string>();
  readonly #adoptedLegacy = new Map<string, string>();
  readonly #legacyAddresses = new Map<string, string>();
  readonly #tracked = new Set<Promise<unknown>>();

  constructor(wyst: Wyst) {
    this.wyst = wyst;
    const config = wyst.fileConfig;
    const context = { doc: wyst.doc, write: (change: () => void) => this.silentWrite(change) };
    this.store = typeof config.store === "function" ? config.store(context) : (config.store ?? new MemoryBlobStore());
    this.maxInlineSize = positive(config.maxInlineSize, INLINE_LIMIT);
    this.maxFileSize = positive(config.maxFileSize, Number.POSITIVE_INFINITY);
    if (this.maxFileSize === Number.POSITIVE_INFINITY) this.maxFileSize = undefined;
    this.#resolveAddress = typeof config.resolve === "function" ? config.resolve : undefined;
    this.#index = wyst.doc.getMap(INDEX_MAP);
    this.#legacy = wyst.doc.getMap(ASSETS_MAP);
    this.uploader = new Uploader(this, {
      host: config.onBeforePersist,
      outbox: config.outbox,
      autoRetry: config.autoRetry,
    });
    if (this.#legacy.size > 0 && this.store.persistent) this.track(this.#moveLegacy());
    this.#warmIndexed();
    this.uploader.start();
  }

  get hosted(): boolean {
    return this.uploader.hosted;
  }

  // ---- sizes and storing

  checkSize(size: number): Reason | undefined {
    return this.maxFileSize !== undefined && size > this.maxFileSize
      ? tooLargeReason(size, this.maxFileSize)
      : undefined;
  }

  ingest(file: File): Promise<StoredFile> {
    return this.track(this.#ingest(file));
  }

  async #ingest(file: File): Promise<StoredFile> {
    const refusal = this.checkSize(file.size);
    if (refusal) throw new FileRejectedError(refusal);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const meta: AssetMeta = {
      mime: file.type || "application/octet-stream",
      name: file.name || "",
      size: bytes.length,
    };
    const hash = await hashBytes(bytes);
    await this.#afterJob(hash, () => this.#storeBytes(hash, bytes, meta));
    return { id: hash, ref: assetRef(hash), meta };
  }

  async persist(file: File): Promise<string> {
    const stored = await this.ingest(file);
    if (this.uploader.needsUpload(stored.id)) void this.uploader.upload(stored.id);
    return stored.ref;
  }

  /** For a paste: a refusal becomes a rejected item instead of an error. */
  async stage(file: File): Promise<StagedFile> {
    const refusal = this.checkSize(file.size);
    if (refusal) return { id: "", ref: "", props: { status: "rejected", reason: refusal } };
    const stored = await this.ingest(file);
    return {
      id: stored.id,
      ref: stored.ref,
      props: this.initialStatus(stored.id) === "pending" ? { status: "pending" } : {},
    };
  }

  initialStatus(hash: string): MediaStatus {
    return this.uploader.needsUpload(hash) ? "pending" : "ready";
  }

  async #storeBytes(hash: string, bytes: Uint8Array, meta: AssetMeta): Promise<void> {
    if (await this.store.has(hash)) await this.store.touch?.(hash);
    else {
      await this.store.put(hash, new Blob([bytes as Uint8Array<ArrayBuffer>], { type: meta.mime }), meta);
      if (this.#addresses.get(hash) === null) this.#addresses.delete(hash);
    }
    this.#cacheInline(hash, bytes, meta.mime, meta.name);
    if (!this.indexEntry(hash)) await this.silentWrite(() => this.#index.set(hash, { ...meta }));
  }

  /** Runs the work after the hash's running store job, as that hash's job. */
  #afterJob(hash: string, work: () => Promise<void>): Promise<void> {
    const previous = this.#jobs.get(hash) ?? Promise.resolve();
    const job = previous.then(work, work);
    const settled = job
      .catch(() => undefined)
      .finally(() => {
        if (this.#jobs.get(hash) === settled) this.#jobs.delete(hash);
      });
    this.#jobs.set(hash, settled);
    this.track(settled);
    return job;
  }

  /** Resolves once the hash's running store job (if any) has ended. */
  whenStored(hash: string): Promise<void> {
    return this.#jobs.get(hash) ?? Promise.resolve();
  }

  // ---- the index

  indexEntry(hash: string): IndexEntry | undefined {
    const value = this.#index.get(hash);
    if (!isRecord(value)) return undefined;
    return {
      mime: typeof value.mime === "string" ? value.mime : "",
      name: typeof value.name === "string" ? value.name : "",
      size: typeof value.size === "number" ? value.size : 0,
      ...(typeof value.url === "string" && value.url !== "" ? { url: value.url } : {}),
    };
  }

  setIndexEntry(hash: string, entry: IndexEntry): void {
    this.#index.set(hash, { ...entry });
  }

  indexedHashes(): string[] {
    return this.#index.keys().filter(isHash);
  }

  hostUrls(hashes: readonly string[]): Record<string, string> {
    const urls: Record<string, string> = {};
    for (const hash of hashes) {
      const url = this.indexEntry(hash)?.url;
      if (url) urls[hash] = url;
    }
    return urls;
  }

  releaseIndex(hashes: readonly string[]): Promise<void> {
    for (const hash of hashes) this.#dropInline(hash);
    return this.silentWrite(() => hashes.forEach((hash) => this.#index.delete(hash)));
  }

  /** Forgets the addresses remembered as missing (the index changed: one may now be hosted). */
  forgetMissing(): void {
    for (const [hash, address] of this.#addresses) if (address === null) this.#addresses.delete(hash);
  }

  // ---- showing

  /** The hash a reference stands for: a hash reference, or a legacy id already moved. */
  hashOf(ref: unknown): string | undefined {
    const id = assetIdOf(ref);
    if (id === undefined) return undefined;
    return isHash(id) ? id : this.#movedLegacy.get(id);
  }

  resolve(ref: string): string {
    if (ref === "") return "";
    if (isPendingRef(ref)) return this.#temporary.get(ref) ?? "";
    const id = assetIdOf(ref);
    if (id === undefined) return this.#resolveAddress ? this.#resolveAddress(ref) : ref;
    const hash = this.hashOf(ref);
    if (hash) {
      const address = this.#addresses.get(hash);
      if (address === undefined) this.#startLookup(hash);
      return address ?? "";
    }
    return this.#legacyAddress(id) ?? "";
  }

  state(ref: string): "ready" | "loading" | "missing" {
    const id = assetIdOf(ref);
    if (id === undefined) return "ready";
    const hash = this.hashOf(ref);
    if (!hash) return readInlineEntry(this.#legacy, id) ? "ready" : "missing";
    const address = this.#addresses.get(hash);
    if (address === undefined) {
      this.#startLookup(hash);
      return "loading";
    }
    return address === null ? "missing" : "ready";
  }

  hold(ref: string): () => void {
    const hash = this.hashOf(ref);
    if (!hash) return () => undefined;
    this.#holders.set(hash, (this.#holders.get(hash) ?? 0) + 1);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const left = (this.#holders.get(hash) ?? 1) - 1;
      if (left > 0) this.#holders.set(hash, left);
      else {
        this.#holders.delete(hash);
        this.#scheduleRelease(hash);
      }
    };
  }

  #scheduleRelease(hash: string): void {
    setTimeout(() => {
      if (this.#holders.has(hash)) return;
      const address = this.#addresses.get(hash);
      if (typeof address === "string" && address.startsWith("blob:")) URL.revokeObjectURL(address);
      if (address !== null) this.#addresses.delete(hash);
    }, this.revokeGraceMs);
  }

  /** Looks the address up outside the caller's reactive read. */
  #startLookup(hash: string): void {
    if (this.#loading.has(hash)) return;
    this.#loading.add(hash);
    queueMicrotask(() => this.track(this.#lookup(hash)));
  }

  async #lookup(hash: string): Promise<void> {
    try {
      await this.whenStored(hash);
      let blob: Blob | undefined;
      try {
        blob = await this.store.get(hash);
      } catch (error) {
        this.wyst.warn(`asset ${hash}: the store failed: ${String(error)}`);
      }
      let address: Address = null;
      if (blob) {
        address = URL.createObjectURL(blob);
        if (blob.size <= this.maxInlineSize && !this.#inline.has(hash)) {
          const meta = this.indexEntry(hash);
          this.#cacheInline(hash, new Uint8Array(await blob.arrayBuffer()), meta?.mime || blob.type, meta?.name ?? "");
        }
      } else {
        const url = this.indexEntry(hash)?.url;
        if (url) address = this.#resolveAddress ? this.#resolveAddress(url) : url;
      }
      this.#addresses.set(hash, address);
      if (!this.#holders.has(hash) && address !== null) this.#scheduleRelease(hash);
    } finally {
      this.#loading.delete(hash);
    }
  }

  #legacyAddress(id: string): string | undefined {
    const made = this.#legacyAddresses.get(id);
    if (made) return made;
    const entry = readInlineEntry(this.#legacy, id);
    if (!entry) return undefined;
    const address = URL.createObjectURL(new Blob([entry.data as Uint8Array<ArrayBuffer>], { type: entry.type }));
    this.#legacyAddresses.set(id, address);
    return address;
  }

  // ---- the inline cache

  #cacheInline(hash: string, bytes: Uint8Array, type: string, name: string): void {
    if (bytes.length > this.maxInlineSize) return;
    this.#dropInline(hash);
    this.#inline.set(hash, { bytes, type, name });
    this.#inlineTotal += bytes.length;
    for (const key of this.#inline.keys()) {
      if (this.#inlineTotal <= INLINE_CACHE_LIMIT) break;
      if (key !== hash) this.#dropInline(key);
    }
  }

  #dropInline(hash: string): void {
    const entry = this.#inline.get(hash);
    if (!entry) return;
    this.#inline.delete(hash);
    this.#inlineTotal -= entry.bytes.length;
  }

  warm(ref: string): void {
    const hash = this.hashOf(ref);
    if (hash) this.#warm(hash);
  }

  #warm(hash: string): void {
    if (this.#inline.has(hash) || this.#warming.has(hash)) return;
    const size = this.indexEntry(hash)?.size;
    if (size !== undefined && size > this.maxInlineSize) return;
    this.#warming.add(hash);
    const work = async () => {
      await this.whenStored(hash);
      const blob = await this.store.get(hash);
      if (!blob || blob.size > this.maxInlineSize) return;
      const meta = this.indexEntry(hash);
      this.#cacheInline(hash, new Uint8Array(await blob.arrayBuffer()), meta?.mime || blob.type, meta?.name ?? "");
    };
    this.track(
      work()
        .catch((error) => this.wyst.warn(`asset ${hash}: the store failed: ${String(error)}`))
        .finally(() => this.#warming.delete(hash)),
    );
  }

  #warmIndexed(): void {
    let total = 0;
    for (const hash of this.indexedHashes()) {
      const size = this.indexEntry(hash)?.size ?? 0;
      if (size > this.maxInlineSize) continue;
      if (total + size > INLINE_CACHE_LIMIT) break;
      total += size;
      this.#warm(hash);
    }
  }

  getAsset(refOrHash: string): InlineAsset | undefined {
    const hash = isHash(refOrHash) ? refOrHash : this.hashOf(refOrHash);
    const cached = hash && this.#inline.get(hash);
    if (hash && cached) return { id: hash, data: cached.bytes, type: cached.type, name: cached.name };
    const id = assetIdOf(refOrHash) ?? refOrHash;
    const entry = readInlineEntry(this.#legacy, id);
    return entry && { id, data: entry.data, type: entry.type, name: entry.name };
  }

  // ---- the clipboard

  /** The `assets` record of a copy: the referenced files' bytes, or the note that they were left out. */
  embedAssets(items: readonly FragmentItem[]): Record<string, EmbeddedAsset> | undefined {
    const keys = new Set<string>();
    eachItem(items, (item) => {
      const id = assetIdOf(item.props?.ref);
      if (id !== undefined) keys.add(isHash(id) ? id : (this.#movedLegacy.get(id) ?? id));
    });
    const embedded = new Map<string, InlineAsset>();
    const lacking: string[] = [];
    for (const key of keys) {
      const asset = this.getAsset(isHash(key) ? key : assetRef(key));
      if (asset) embedded.set(key, asset);
      else if (isHash(key) && this.indexEntry(key)) lacking.push(key);
    }
    const result: Record<string, EmbeddedAsset> = {};
    const total = [...embedded.values()].reduce((sum, asset) => sum + asset.data.length, 0);
    const omitted = total > this.maxInlineSize ? [...embedded.keys()] : [];
    if (omitted.length > 0) {
      this.wyst.warn(
        `copy: ${embedded.size} embedded file(s) total ${megabytes(total)}MB > maxInlineSize (${megabytes(this.maxInlineSize)}MB): the bytes are not put on the clipboard, pasting in another document will show them as missing`,
      );
    } else {
      for (const [key, asset] of embedded) {
        result[key] = {
          mime: asset.type || "application/octet-stream",
          name: asset.name,
          size: asset.data.length,
          data: toBase64(asset.data),
        };
      }
    }
    if (lacking.length > 0) {
      this.wyst.warn(
        `copy: file(s) ${lacking.join(", ")} cannot be embedded (larger than maxInlineSize, or their bytes are not loaded yet): pasting in another document will show them as missing unless that document's store has them`,
      );
    }
    for (const key of [...omitted, ...lacking]) {
      const entry = this.indexEntry(key);
      const asset = embedded.get(key);
      result[key] = {
        mime: entry?.mime || asset?.type || "application/octet-stream",
        name: entry?.name ?? asset?.name ?? "",
        size: entry?.size ?? asset?.data.length ?? 0,
        omitted: true,
      };
    }
    return Object.keys(result).length > 0 ? result : undefined;
  }

  /** Items whose asset references are replaced: by inline data addresses where allowed, else emptied. */
  externalize(items: readonly FragmentItem[], { inline = false }: { inline?: boolean } = {}): FragmentItem[] {
    return mapItems(items, (item) => {
      const ref = item.props?.ref;
      if (assetIdOf(ref) === undefined && !isPendingRef(ref)) return item;
      const asset = inline && typeof ref === "string" ? this.getAsset(ref) : undefined;
      let address = "";
      if (asset && asset.data.length <= DATA_ADDRESS_LIMIT) {
        const data = `data:${asset.type || "application/octet-stream"};base64,${toBase64(asset.data)}`;
        address = checkAddress(data, "media") ?? "";
      }
      return { ...item, props: { ...item.props, ref: address } };
    });
  }

  /** Items of a pasted or dropped fragment whose media are made available here. */
  adoptAssets(items: readonly FragmentItem[], assets: unknown): FragmentItem[] {
    const records = isRecord(assets) ? assets : {};
    return mapItems(items, (item) => {
      const ref = item.props?.ref;
      const id = assetIdOf(ref);
      if (id === undefined) return item;
      const record = records[id];
      const offered = offeredBytes(record);
      const omitted = isRecord(record) && record.omitted === true;
      const changes = isHash(id) ? this.#adoptHash(id, offered, omitted) : this.#adoptLegacy(id, offered);
      return changes ? { ...item, props: { ...item.props, ...changes } } : item;
    });
  }

  #adoptHash(hash: string, offered: Offered, omitted: boolean): Record<string, unknown> | undefined {
    const indexed = this.indexEntry(hash) !== undefined;
    if (offered && !indexed) {
      const refusal = this.checkSize(offered.bytes.length);
      if (refusal) {
        this.wyst.warn(`paste: file ${hash} refused: ${refusal.message}`);
        return { ref: "", status: "rejected", reason: refusal };
      }
    }
    if (offered || !indexed) void this.#afterJob(hash, () => this.#adoptJob(hash, offered, omitted));
    if ((offered || indexed) && this.uploader.needsUpload(hash)) return { status: "pending" };
    return undefined;
  }

  async #adoptJob(hash: string, offered: Offered, omitted: boolean): Promise<void> {
    try {
      if (await this.store.has(hash)) {
        await this.store.touch?.(hash);
        if (!this.indexEntry(hash)) {
          const meta = offered
            ? { mime: offered.mime, name: offered.name, size: offered.bytes.length }
            : ((await this.store.stat(hash)) ?? (await this.#blobMeta(hash)));
          await this.silentWrite(() => this.#index.set(hash, { ...meta }));
        }
      } else if (offered) {
        const actual = await hashBytes(offered.bytes);
        if (actual !== hash) {
          this.wyst.warn(
            `asset ${hash}: the embedded bytes hash to ${actual}: ignored, the file is treated as missing`,
          );
          await this.markMissing(hash, "corrupt");
        } else
          await this.#storeBytes(hash, offered.bytes, {
            mime: offered.mime,
            name: offered.name,
            size: offered.bytes.length,
          });
      } else if (!this.indexEntry(hash)?.url) {
        await this.markMissing(hash, omitted ? "not-embedded" : "unavailable");
      }
    } catch (error) {
      this.wyst.warn(`asset ${hash}: could not be stored: ${String(error)}`);
    } finally {
      this.uploader.scheduleReconcile();
    }
  }

  async #blobMeta(hash: string): Promise<AssetMeta> {
    const blob = await this.store.get(hash);
    return { mime: blob?.type || "application/octet-stream", name: "", size: blob?.size ?? 0 };
  }

  #adoptLegacy(id: string, offered: Offered): Record<string, unknown> | undefined {
    const moved = this.#movedLegacy.get(id);
    if (moved) return { ref: assetRef(moved) };
    if (readInlineEntry(this.#legacy, id)) return undefined;
    const adopted = this.#adoptedLegacy.get(id);
    if (adopted) {
      const hash = assetIdOf(adopted);
      return isPendingRef(adopted)
        ? { ref: adopted, status: "pending" }
        : { ref: adopted, status: hash ? this.initialStatus(hash) : "ready" };
    }
    if (!offered) return { status: "missing", reason: reasonOf("unavailable") };
    const temporary = PENDING_PREFIX + crypto.randomUUID();
    this.#temporary.set(
      temporary,
      URL.createObjectURL(new Blob([offered.bytes as Uint8Array<ArrayBuffer>], { type: offered.mime })),
    );
    this.#adoptedLegacy.set(id, temporary);
    const file = new File([offered.bytes as Uint8Array<ArrayBuffer>], offered.name, { type: offered.mime });
    this.track(this.#settleTemporary(temporary, file, id));
    return { ref: temporary, status: "pending" };
  }

  /** Ingests the bytes behind a temporary reference; its blocks then get the final reference and status. */
  async #settleTemporary(temporary: string, file: File, legacyId?: string): Promise<void> {
    let props: Record<string, unknown>;
    try {
      const stored = await this.ingest(file);
      if (legacyId) this.#adoptedLegacy.set(legacyId, stored.ref);
      props = { ref: stored.ref, status: this.initialStatus(stored.id), reason: undefined };
    } catch (error) {
      props =
        error instanceof FileRejectedError
          ? { status: "rejected", reason: error.reason }
          : { status: "error", reason: reasonOf("upload-failed") };
    }
    await this.silentWrite(() => {
      for (const node of this.nodesWith((ref) => ref === temporary)) writeProps(node, props);
    });
    const address = this.#temporary.get(temporary);
    if (address) URL.revokeObjectURL(address);
    this.#temporary.delete(temporary);
  }

  // ---- blocks

  /** The live tree nodes whose reference passes the test. */
  nodesWith(test: (ref: string) => boolean): LoroTreeNode[] {
    return this.wyst.tree.getNodes({ withDeleted: false }).filter((node) => {
      const ref = node.data.get("ref");
      return typeof ref === "string" && test(ref);
    });
  }

  /** The live nodes that show the hash's file (a moved legacy id counts as that hash). */
  nodesOf(hash: string): LoroTreeNode[] {
    return this.nodesWith((ref) => this.hashOf(ref) === hash);
  }

  async markMissing(hash: string, code: ReasonCode): Promise<void> {
    await this.silentWrite(() => {
      for (const node of this.nodesOf(hash))
        if (node.data.get("status") !== "missing") writeProps(node, { status: "missing", reason: reasonOf(code) });
    });
    this.#addresses.set(hash, null);
  }

  /**
   * A change of the store's own, never undone by the writer: what the writer had not committed
   * yet is committed first, as ordinary steps.
   */
  async silentWrite(change: () => void): Promise<void> {
    for (let i = 0; i < SILENT_PRECOMMITS && this.wyst.doc.getPendingTxnLength() > 0; i++)
      void this.wyst.transact(() => undefined);
    await this.wyst.transact(change, { origin: SILENT_FILES_ORIGIN });
  }

  // ---- the document's old inline media

  async #moveLegacy(): Promise<void> {
    const moved = new Map<string, { hash: string; meta: AssetMeta }>();
    for (const id of this.#legacy.keys()) {
      if (isHash(id)) continue;
      const entry = readInlineEntry(this.#legacy, id);
      if (!entry) continue;
      try {
        const hash = await hashBytes(entry.data);
        const meta: AssetMeta = {
          mime: entry.type || "application/octet-stream",
          name: entry.name,
          size: entry.data.length,
        };
        if (await this.store.has(hash)) await this.store.touch?.(hash);
        else await this.store.put(hash, new Blob([entry.data as Uint8Array<ArrayBuffer>], { type: meta.mime }), meta);
        this.#cacheInline(hash, entry.data, meta.mime, meta.name);
        moved.set(id, { hash, meta });
      } catch (error) {
        this.wyst.warn(`asset ${id}: migration to the store failed, kept in the document: ${String(error)}`);
      }
    }
    if (moved.size === 0) return;
    await this.silentWrite(() => {
      for (const [id, { hash, meta }] of moved) {
        if (!this.indexEntry(hash)) this.#index.set(hash, { ...meta });
        this.#legacy.delete(id);
        this.#movedLegacy.set(id, hash);
      }
      for (const node of this.nodesWith((ref) => moved.has(assetIdOf(ref) ?? ""))) {
        const id = assetIdOf(node.data.get("ref"))!;
        node.data.set("ref", assetRef(moved.get(id)!.hash));
      }
    });
    for (const id of moved.keys()) {
      const address = this.#legacyAddresses.get(id);
      if (address) URL.revokeObjectURL(address);
      this.#legacyAddresses.delete(id);
    }
  }

  // ---- uploads (uploads.svelte.ts)

  progress(ref: string): number | undefined {
    const hash = this.hashOf(ref);
    return hash ? this.uploader.progressOf(hash) : undefined;
  }

  isUploading(ref: string): boolean {
    const hash = this.hashOf(ref);
    return hash !== undefined && this.uploader.isUploading(hash);
  }

  retry(ref: string): Promise<boolean> {
    const hash = this.hashOf(ref);
    return hash ? this.uploader.retry(hash) : Promise.resolve(false);
  }

  cancel(ref: string): boolean {
    const hash = this.hashOf(ref);
    return hash !== undefined && this.uploader.cancel(hash);
  }

  pendingUploads(): number {
    return this.uploader.pendingUploads();
  }

  whenResumed(): Promise<void> {
    return this.uploader.whenResumed();
  }

  reconcileUploads(): Promise<void> {
    return this.uploader.reconcile();
  }

  // ---- lifecycle

  track<T>(work: Promise<T>): Promise<T> {
    this.#tracked.add(work);
    void work.catch(() => undefined).finally(() => this.#tracked.delete(work));
    return work;
  }

  /** Resolves when the store's own work (storing, looking up, moving) has ended; uploads wait for their host. */
  async whenIdle(): Promise<void> {
    while (this.#tracked.size > 0) await Promise.allSettled([...this.#tracked]);
  }

  dispose(): void {
    this.uploader.dispose();
  }
}

function offeredBytes(record: unknown): Offered {
  if (!isRecord(record) || record.omitted === true || typeof record.data !== "string") return undefined;
  const bytes = fromBase64(record.data);
  if (!bytes) return undefined;
  return {
    bytes,
    mime: typeof record.mime === "string" && record.mime !== "" ? record.mime : "application/octet-stream",
    name: typeof record.name === "string" ? record.name : "",
  };
}
