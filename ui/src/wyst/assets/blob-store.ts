// Where the bytes of stored media live. The engine needs only this interface; the default store
// is in memory, and `DocumentBlobStore` keeps the bytes inside the document itself, in the
// `assets` map that older documents already used, so that a saved snapshot carries them.
import type { LoroDoc, LoroMap } from "loro-crdt";

export interface AssetMeta {
  mime: string;
  name: string;
  size: number;
}

export interface BlobStore {
  /** True when what is put survives the engine (the store may then receive the document's old inline media). */
  readonly persistent?: boolean;
  has(hash: string): Promise<boolean>;
  get(hash: string): Promise<Blob | undefined>;
  put(hash: string, blob: Blob, meta: AssetMeta): Promise<void>;
  delete(hash: string): Promise<void>;
  keys(): Promise<string[]>;
  stat(hash: string): Promise<AssetMeta | undefined>;
  touch?(hash: string): Promise<void>;
}

/** What a store factory receives: the engine's document and the way to write to it silently. */
export interface BlobStoreContext {
  doc: LoroDoc;
  write(change: () => void): Promise<void>;
}

export type BlobStoreOption = BlobStore | ((context: BlobStoreContext) => BlobStore);

export class MemoryBlobStore implements BlobStore {
  readonly persistent = false;
  readonly #entries = new Map<string, { blob: Blob; meta: AssetMeta }>();

  async has(hash: string): Promise<boolean> {
    return this.#entries.has(hash);
  }
  async get(hash: string): Promise<Blob | undefined> {
    return this.#entries.get(hash)?.blob;
  }
  async put(hash: string, blob: Blob, meta: AssetMeta): Promise<void> {
    this.#entries.set(hash, { blob, meta: { ...meta } });
  }
  async delete(hash: string): Promise<void> {
    this.#entries.delete(hash);
  }
  async keys(): Promise<string[]> {
    return [...this.#entries.keys()];
  }
  async stat(hash: string): Promise<AssetMeta | undefined> {
    const meta = this.#entries.get(hash)?.meta;
    return meta && { ...meta };
  }
}

/** An inline media entry of the document's `assets` map: its bytes, type and name. */
export interface InlineEntry {
  data: Uint8Array;
  type: string;
  name: string;
}

export const ASSETS_MAP = "assets";

/** The entry under the id, in either of the forms a document may hold (a plain record or a nested map). */
export function readInlineEntry(assets: LoroMap, id: string): InlineEntry | undefined {
  let value: unknown = assets.get(id);
  if (
    value &&
    typeof value === "object" &&
    typeof (value as { toJSON?: unknown }).toJSON === "function" &&
    !(value instanceof Uint8Array)
  ) {
    value = (value as { toJSON(): unknown }).toJSON();
  }
  if (typeof value !== "object" || value === null) return undefined;
  const { data, type, name } = value as { data?: unknown; type?: unknown; name?: unknown };
  if (!(data instanceof Uint8Array)) return undefined;
  return { data, type: typeof type === "string" ? type : "", name: typeof name === "string" ? name : "" };
}

/** Keeps the bytes in the document's `assets` map under their hash: they travel with every saved snapshot. */
export class DocumentBlobStore implements BlobStore {
  readonly persistent = true;
  readonly #assets: LoroMap;
  readonly #write: BlobStoreContext["write"];

  constructor({ doc, write }: BlobStoreContext) {
    this.#assets = doc.getMap(ASSETS_MAP);
    this.#write = write;
  }

  async has(hash: string): Promise<boolean> {
    return readInlineEntry(this.#assets, hash) !== undefined;
  }
  async get(hash: string): Promise<Blob | undefined> {
    const entry = readInlineEntry(this.#assets, hash);
    return entry && new Blob([entry.data as Uint8Array<ArrayBuffer>], { type: entry.type });
  }
  async put(hash: string, blob: Blob, meta: AssetMeta): Promise<void> {
    if (await this.has(hash)) return;
    const data = new Uint8Array(await blob.arrayBuffer());
    await this.#write(() => this.#assets.set(hash, { data, type: meta.mime, name: meta.name }));
  }
  async delete(hash: string): Promise<void> {
    if (this.#assets.get(hash) !== undefined) await this.#write(() => this.#assets.delete(hash));
  }
  async keys(): Promise<string[]> {
    return this.#assets.keys().filter((key) => readInlineEntry(this.#assets, key) !== undefined);
  }
  async stat(hash: string): Promise<AssetMeta | undefined> {
    const entry = readInlineEntry(this.#assets, hash);
    return entry && { mime: entry.type || "application/octet-stream", name: entry.name, size: entry.data.length };
  }
}
