// What the page and the snapshot worker say to each other.
import type { FramedSave, JsonObject } from "../../backend/framing";

export type SnapshotRequest =
  | { kind: "start"; snapshot: Uint8Array }
  /** The changes since the last request, the version the copy must then be at, and the save to frame. */
  | {
      kind: "take";
      id: number;
      update: Uint8Array;
      version: Uint8Array;
      manifest: JsonObject;
      entries?: Record<string, Uint8Array>;
    };

export type SnapshotReply =
  | { kind: "started"; version: Uint8Array }
  | { kind: "taken"; id: number; save: FramedSave }
  | { kind: "failed"; id: number | undefined; message: string };
