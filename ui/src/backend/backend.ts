// The command table: every call of the program's own commands goes through here.

import { subscribe, events } from "./events";
import {
  decodeJournalEntries,
  decodePendingImport,
  encodeManifestMessage,
  encodeNameMessage,
  encodePendingImport,
  encodeSaveMessage,
  type JsonObject,
  type PendingImport,
} from "./framing";
import { invoke, invokeBytes } from "./shell";

/** A book's manifest: the three keys the back end reads, and the front end's own. */
export type Manifest = { format: number; id: string; title: string; [key: string]: unknown };

export type LibraryEntry = { id: string; path: string; manifest: Manifest; missing: boolean; tooNew: boolean };

// Records whose fields belong to the stores that read them.
export type TrashItem = JsonObject;
export type IdentityRecord = JsonObject;
export type ImportedDocument = { format: string; name: string; parts: unknown; text: string; [key: string]: unknown };
export type PendingImportMeta = JsonObject & { id: string };
export type PreviewRecord = { id: number; pages: number; [key: string]: unknown };
export type McpConnectionInfo = { url: string; port: number; token: string; command: string };
export type LoadedPendingImport = PendingImport & { raw: Uint8Array };

type Nothing = Promise<void>;
const done = async (call: Promise<unknown>): Nothing => {
  await call;
};

export const backend = {
  libraryFolder: () => invoke<string>("library_folder"),
  revealLibrary: () => done(invoke("library_reveal")),
  listBooks: () => invoke<LibraryEntry[]>("library_list"),
  createBook: (manifest: Manifest, snapshot: Uint8Array) =>
    invoke<LibraryEntry>("book_create", encodeManifestMessage(manifest, snapshot)),
  renameBook: (id: string, title: string) => invoke<LibraryEntry>("book_rename", { id, title }),
  duplicateBook: (id: string, title: string) =>
    invoke<LibraryEntry>("book_duplicate", { id, title, now: new Date().toISOString() }),
  trashBook: (id: string) => done(invoke("book_trash", { id })),
  listTrash: () => invoke<TrashItem[]>("trash_list"),
  restoreBook: (id: string) => invoke<LibraryEntry>("trash_restore", { id }),
  emptyTrash: () => done(invoke("trash_empty")),
  revealBook: (id: string) => done(invoke("book_reveal", { id })),
  revealBackups: (id: string) => done(invoke("book_reveal_backups", { id })),
  openBook: (id: string) => invokeBytes("book_open", { id }),
  keepBeforeFormat: (id: string, schema: number) => done(invoke("book_keep_before_format", { id, schema })),
  saveBook: (manifest: Manifest, snapshot: Uint8Array, entries?: Record<string, Uint8Array>) =>
    entries && Object.keys(entries).length > 0
      ? invoke<LibraryEntry>("book_save_with_entries", encodeSaveMessage(manifest, snapshot, entries))
      : invoke<LibraryEntry>("book_save", encodeManifestMessage(manifest, snapshot)),
  bookEntryNames: (id: string) => invoke<string[]>("book_entry_names", { id }),
  readBookEntry: (id: string, name: string) => invokeBytes("book_entry_read", { id, name }),
  journalAppend: (id: string, update: Uint8Array) =>
    done(invoke("journal_append", update, { headers: { "book-id": id } })),
  journalRead: async (id: string) => decodeJournalEntries(await invokeBytes("journal_read", { id })),
  journalTrim: (id: string, count: number) => done(invoke("journal_trim", { id, count })),
  takeOpened: () => invoke<LibraryEntry[]>("library_take_opened"),
  onLibraryChanged: (handler: (payload: unknown) => void) => subscribe(events.libraryChanged, handler),
  onOpenedElsewhere: (handler: (payload: unknown) => void) => subscribe(events.libraryOpened, handler),
  takeOpenedImports: () => invoke<string[]>("import_take_opened"),
  onImportOpenedElsewhere: (handler: (payload: unknown) => void) => subscribe(events.importOpened, handler),
  importReadBytes: (name: string, bytes: Uint8Array) =>
    invoke<ImportedDocument>("import_read_bytes", encodeNameMessage(name, bytes)),
  savePendingImport: (meta: PendingImportMeta, read: unknown, snapshot: Uint8Array) =>
    done(invoke("import_pending_save", encodePendingImport(meta, read, snapshot))),
  putBackPendingImport: (bytes: Uint8Array) => done(invoke("import_pending_save", bytes)),
  listPendingImports: () => invoke<PendingImportMeta[]>("import_pending_list"),
  loadPendingImport: async (id: string): Promise<LoadedPendingImport> => {
    const raw = await invokeBytes("import_pending_load", { id });
    return { ...decodePendingImport(raw), raw };
  },
  dropPendingImport: (id: string) => done(invoke("import_pending_drop", { id })),
  exportPreview: (model: JsonObject) => invoke<PreviewRecord>("export_preview", { model }),
  exportPageSvg: (id: number, index: number) => invoke<string>("export_page_svg", { id, index }),
  exportFile: (model: JsonObject, format: string, markdown?: string) =>
    invoke<{ path: string }>("export_file", { model, format, markdown }),
  exportNet: (manifest: Manifest, snapshot: Uint8Array) =>
    invoke<{ path: string }>("export_net", encodeManifestMessage(manifest, snapshot)),
  identity: () => invoke<IdentityRecord>("identity_get"),
  identityAddMine: (id: string) => invoke<IdentityRecord>("identity_add_mine", { id }),
  identityRemoveMine: (id: string) => invoke<IdentityRecord>("identity_remove_mine", { id }),
  identityRefuse: (id: string) => invoke<IdentityRecord>("identity_refuse", { id }),
  identityUnrefuse: (id: string) => invoke<IdentityRecord>("identity_unrefuse", { id }),
  identitySetName: (id: string, name: string) => invoke<IdentityRecord>("identity_set_name", { id, name }),
  mcpStart: () => invoke<McpConnectionInfo>("mcp_start"),
  mcpStop: () => done(invoke("mcp_stop")),
  mcpInfo: () => invoke<McpConnectionInfo | null>("mcp_info"),
  mcpRegenerateToken: () => invoke<McpConnectionInfo | null>("mcp_regenerate_token"),
  mcpRespond: (id: number, result: unknown) => done(invoke("mcp_respond", { id, result })),
  onMcpRequest: (handler: (payload: unknown) => void) => subscribe(events.mcpRequest, handler),
  onMcpClient: (handler: (payload: unknown) => void) => subscribe(events.mcpClient, handler),
};

export type Backend = typeof backend;
