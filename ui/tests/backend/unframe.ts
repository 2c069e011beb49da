// Reads a framed save back as the back end does, for the tests' stand-in back ends.
import type { Manifest } from "../../src/backend/backend";
import type { FramedSave } from "../../src/backend/framing";

/** A save as the back end reads it: layout P, or F with its entries. */
export function unframe({ command, body }: FramedSave): {
  manifest: Manifest;
  snapshot: Uint8Array;
  entries?: Record<string, Uint8Array>;
} {
  const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
  let at = 0;
  const part = () => {
    const length = view.getUint32(at, true);
    at += 4 + length;
    return body.subarray(at - length, at);
  };
  const manifest = JSON.parse(new TextDecoder().decode(part())) as Manifest;
  if (command === "book_save") return { manifest, snapshot: body.subarray(at) };
  const snapshot = part();
  const count = view.getUint32(at, true);
  at += 4;
  const entries: Record<string, Uint8Array> = {};
  for (let i = 0; i < count; i++) entries[new TextDecoder().decode(part())] = part();
  return { manifest, snapshot, entries };
}
