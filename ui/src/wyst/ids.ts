// Tree ids of the CRDT engine, written "counter@peer".
import type { TreeID } from "loro-crdt";

export type BlockId = TreeID;

function parts(id: string): [bigint, number] {
  const at = id.indexOf("@");
  return [BigInt(id.slice(at + 1)), Number(id.slice(0, at))];
}

/** Orders tree ids: the smaller peer number first (as big integers), then the smaller counter. */
export function compareTreeIds(a: string, b: string): number {
  const [peerA, counterA] = parts(a);
  const [peerB, counterB] = parts(b);
  if (peerA !== peerB) return peerA < peerB ? -1 : 1;
  return counterA - counterB;
}

/** The tree id whose data map the container id names, or none for any other container. */
export function nodeOfDataMap(containerId: string): BlockId | undefined {
  if (!containerId.startsWith("cid:") || !containerId.endsWith(":Map")) return undefined;
  const id = containerId.slice(4, -4);
  return /^\d+@\d+$/.test(id) ? (id as BlockId) : undefined;
}
