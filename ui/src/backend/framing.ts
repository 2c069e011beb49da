// Byte layouts of the raw request bodies and raw answers exchanged with the back end.
// Every length and count is an unsigned 32-bit little-endian number.

export type JsonObject = { [key: string]: unknown };

const LENGTH_SIZE = 4;
const utf8 = new TextEncoder();

/** One part of a message: a length-prefixed run of bytes, or bytes running to the end. */
type Part = { bytes: Uint8Array; prefixed: boolean };

const prefixed = (bytes: Uint8Array): Part => ({ bytes, prefixed: true });
const tail = (bytes: Uint8Array): Part => ({ bytes, prefixed: false });
const count = (value: number): Part => {
  const bytes = new Uint8Array(LENGTH_SIZE);
  new DataView(bytes.buffer).setUint32(0, value, true);
  return { bytes, prefixed: false };
};
const json = (value: unknown): Uint8Array => utf8.encode(JSON.stringify(value));

function concat(parts: Part[]): Uint8Array {
  const size = parts.reduce((sum, part) => sum + part.bytes.length + (part.prefixed ? LENGTH_SIZE : 0), 0);
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let at = 0;
  for (const part of parts) {
    if (part.prefixed) {
      view.setUint32(at, part.bytes.length, true);
      at += LENGTH_SIZE;
    }
    out.set(part.bytes, at);
    at += part.bytes.length;
  }
  return out;
}

/** Layout P: manifest length, manifest JSON, snapshot to the end. */
export function encodeManifestMessage(manifest: JsonObject, snapshot: Uint8Array): Uint8Array {
  return concat([prefixed(json(manifest)), tail(snapshot)]);
}

/** Layout F: manifest, snapshot, entry count, then name and data of each entry in key order. */
export function encodeSaveMessage(
  manifest: JsonObject,
  snapshot: Uint8Array,
  entries: Record<string, Uint8Array>,
): Uint8Array {
  const names = Object.keys(entries);
  const parts = [prefixed(json(manifest)), prefixed(snapshot), count(names.length)];
  for (const name of names) parts.push(prefixed(utf8.encode(name)), prefixed(entries[name] as Uint8Array));
  return concat(parts);
}

/** A save as sent: layout F to book_save_with_entries when it carries entries, else layout P to book_save. */
export type FramedSave = { readonly command: "book_save" | "book_save_with_entries"; readonly body: Uint8Array };

export function frameSave(
  manifest: JsonObject,
  snapshot: Uint8Array,
  entries?: Record<string, Uint8Array>,
): FramedSave {
  return entries && Object.keys(entries).length > 0
    ? { command: "book_save_with_entries", body: encodeSaveMessage(manifest, snapshot, entries) }
    : { command: "book_save", body: encodeManifestMessage(manifest, snapshot) };
}

/** Layout L: name length, name, file bytes to the end. */
export function encodeNameMessage(name: string, bytes: Uint8Array): Uint8Array {
  return concat([prefixed(utf8.encode(name)), tail(bytes)]);
}

/** Layout R: meta JSON, read document JSON, snapshot to the end. */
export function encodePendingImport(meta: JsonObject, read: unknown, snapshot: Uint8Array): Uint8Array {
  return concat([prefixed(json(meta)), prefixed(json(read)), tail(snapshot)]);
}

/** Reads length-prefixed parts front to back, refusing any length that runs past the answer. */
class Reader {
  private at = 0;
  private readonly view: DataView;

  constructor(
    private readonly bytes: Uint8Array,
    private readonly what: string,
  ) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  length(): number {
    this.need(LENGTH_SIZE);
    const value = this.view.getUint32(this.at, true);
    this.at += LENGTH_SIZE;
    return value;
  }

  /** A fresh copy, so that the answer's buffer can be let go. */
  take(size: number): Uint8Array {
    this.need(size);
    const part = this.bytes.slice(this.at, this.at + size);
    this.at += size;
    return part;
  }

  prefixed(): Uint8Array {
    return this.take(this.length());
  }

  rest(): Uint8Array {
    return this.take(this.bytes.length - this.at);
  }

  private need(size: number): void {
    if (this.bytes.length - this.at < size) throw new Error(`${this.what} is cut short`);
  }
}

/** Layout I: the crash journal's updates, oldest first. */
export function decodeJournalEntries(answer: Uint8Array): Uint8Array[] {
  const reader = new Reader(answer, "the journal answer");
  const total = reader.length();
  const updates: Uint8Array[] = [];
  for (let i = 0; i < total; i++) updates.push(reader.prefixed());
  return updates;
}

export type PendingImport = { meta: JsonObject; read: unknown; loro: Uint8Array };

/** Layout R as loaded back: both JSON parts parsed, the snapshot copied. */
export function decodePendingImport(answer: Uint8Array): PendingImport {
  const reader = new Reader(answer, "the pending import");
  const text = new TextDecoder("utf-8", { fatal: false });
  const meta = JSON.parse(text.decode(reader.prefixed())) as JsonObject;
  const read: unknown = JSON.parse(text.decode(reader.prefixed()));
  return { meta, read, loro: reader.rest() };
}
