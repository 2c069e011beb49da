// Media references, statuses and the reasons shown for them. A stored file is addressed by the
// SHA-256 digest of its bytes; older documents kept the bytes inside the document under an id.

import type { LoroTreeNode } from "loro-crdt";

export const ASSET_PREFIX = "wyst-asset:";
export const PENDING_PREFIX = "wyst-pending:";
export const SILENT_FILES_ORIGIN = "wyst:silent:files";

const HASH = /^sha256-[0-9a-f]{64}$/;
const MESSAGE_LIMIT = 300;

export type MediaStatus = "pending" | "ready" | "error" | "missing" | "rejected";
export const MEDIA_STATUSES: readonly MediaStatus[] = ["pending", "ready", "error", "missing", "rejected"];

export type ReasonCode =
  "too-large" | "upload-failed" | "cancelled" | "interrupted" | "unavailable" | "not-embedded" | "corrupt";

export interface Reason {
  code: ReasonCode;
  message: string;
}

export const REASON_MESSAGES: Readonly<Record<ReasonCode, string>> = {
  "too-large": "The file is too large.",
  "upload-failed": "The upload failed.",
  cancelled: "The upload was cancelled.",
  interrupted: "The upload was interrupted before it finished: the file is not available on this device.",
  unavailable: "The file is not available.",
  "not-embedded": "The file was not included in the copy (too large or not loaded yet).",
  corrupt: "The file does not match its fingerprint and was ignored.",
};

const STATUS_REASONS: Partial<Record<MediaStatus, ReasonCode>> = {
  error: "upload-failed",
  rejected: "too-large",
  missing: "unavailable",
};

export const isHash = (value: unknown): value is string => typeof value === "string" && HASH.test(value);

export const assetRef = (hash: string) => ASSET_PREFIX + hash;

/** The id after "wyst-asset:" (a hash, or a legacy id), else none. */
export function assetIdOf(ref: unknown): string | undefined {
  return typeof ref === "string" && ref.startsWith(ASSET_PREFIX) && ref.length > ASSET_PREFIX.length
    ? ref.slice(ASSET_PREFIX.length)
    : undefined;
}

export const isPendingRef = (ref: unknown): ref is string => typeof ref === "string" && ref.startsWith(PENDING_PREFIX);

export function isMediaStatus(value: unknown): value is MediaStatus {
  return typeof value === "string" && (MEDIA_STATUSES as readonly string[]).includes(value);
}

export function reasonOf(code: ReasonCode, message?: string): Reason {
  return { code, message: message ?? REASON_MESSAGES[code] };
}

/** A reason read back from a document: a known code, its message cut to size or the default. */
export function readReason(value: unknown): Reason | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { code, message } = value as { code?: unknown; message?: unknown };
  if (typeof code !== "string" || !Object.hasOwn(REASON_MESSAGES, code)) return undefined;
  const known = code as ReasonCode;
  return reasonOf(known, typeof message === "string" && message !== "" ? message.slice(0, MESSAGE_LIMIT) : undefined);
}

/** The reason a status stands for when none is stored. */
export function statusReason(status: MediaStatus): Reason | undefined {
  const code = STATUS_REASONS[status];
  return code && reasonOf(code);
}

const oneDecimal = (value: number) => value.toFixed(1).replace(/\.0$/, "");

/** "512 B", "1.5 KB", "3.5 MB" (based on 1024). */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${oneDecimal(bytes / 1024)} KB`;
  return `${oneDecimal(bytes / 1_048_576)} MB`;
}

export function tooLargeReason(size: number, limit: number): Reason {
  return reasonOf("too-large", `The file is too large (${formatSize(size)}); the limit is ${formatSize(limit)}.`);
}

export function cutMessage(message: string): string {
  return message.slice(0, MESSAGE_LIMIT);
}

/** A file the store refuses, carrying the reason shown on its block. */
export class FileRejectedError extends Error {
  readonly reason: Reason;
  constructor(reason: Reason) {
    super(reason.message);
    this.name = "FileRejectedError";
    this.reason = reason;
  }
}

/** The content address of the bytes: "sha256-" and 64 lower-case hexadecimal digits. */
export async function hashBytes(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
  return "sha256-" + Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const CHUNK = 0x8000;
  for (let at = 0; at < bytes.length; at += CHUNK) binary += String.fromCharCode(...bytes.subarray(at, at + CHUNK));
  return btoa(binary);
}

export function fromBase64(text: string): Uint8Array | undefined {
  try {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  } catch {
    return undefined;
  }
}

/** Writes the props onto the node's data; an undefined value removes the key. */
export function writeProps(node: LoroTreeNode, props: Record<string, unknown>): void {
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined) node.data.delete(key);
    else node.data.set(key, value as never);
  }
}
