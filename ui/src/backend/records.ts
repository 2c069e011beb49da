// The records that travel between the front end and the back end, as the front end reads them.

import type { JsonObject, PendingImport } from "./framing";

/** A book's manifest: the three keys the back end reads, and the front end's own. */
export type Manifest = { format: number; id: string; title: string; [key: string]: unknown };

export type LibraryEntry = { id: string; path: string; manifest: Manifest; missing: boolean; tooNew: boolean };

/** The export model as the export view builds it; the back end reads it strictly. */
export type { ExportModel } from "../export/model";
export type ExportFormat = "pdf" | "docx" | "epub" | "md";
export type PreviewRecord = { id: number; pages: number; [key: string]: unknown };
export type ExportedFile = { path: string };
/** The installation's identity record, as every identity command answers it. */
export type IdentityRecord = { id: string; mine: string[]; refused: string[]; names: Record<string, string> };
/** A newer release that the updater found; `body` holds its release notes. */
export type UpdateRecord = { version: string; currentVersion: string; body: string | null; date: string };
/** The assistant's running endpoint: what an AI client needs to reach it, over HTTP or through the bridge. */
export type McpConnectionInfo = { url: string; port: number; token: string; command: [string, string] };
/** A book in the trash; `trashedAt` is a back-end timestamp, `daysLeft` whole days before the purge. */
export type TrashItem = { id: string; title: string; manifest: Manifest; trashedAt: string; daysLeft: number };

// Records of the features still to come, whose fields belong to the stores that will read them.
/** The back end's answer for a manuscript: a package's XML parts (docx, odt) or the decoded text (text, markdown). */
export type ImportedDocument = { format: string; name: string; parts?: Record<string, string>; text?: string };
export type PendingImportMeta = JsonObject & { id: string };
export type LoadedPendingImport = PendingImport & { raw: Uint8Array };
