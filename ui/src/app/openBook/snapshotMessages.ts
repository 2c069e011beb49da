// What the page and the snapshot worker say to each other.

export type SnapshotRequest =
  | { kind: "start"; snapshot: Uint8Array }
  /** The changes since the last request, and the version the copy must then be at. */
  | { kind: "take"; id: number; update: Uint8Array; version: Uint8Array };

export type SnapshotReply =
  | { kind: "started"; version: Uint8Array }
  | { kind: "taken"; id: number; snapshot: Uint8Array }
  | { kind: "failed"; id: number | undefined; message: string };
