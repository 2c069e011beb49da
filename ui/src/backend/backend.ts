// The command table: every call of the program's own commands goes through here, by the names
// and with the inputs that the generated table (commands.ts) declares.

import { events, subscribe } from "./events";
import {
  decodeJournalEntries,
  decodePendingImport,
  encodeManifestMessage,
  encodeNameMessage,
  encodePendingImport,
  type FramedSave,
} from "./framing";
import type { ExportFormat, ExportModel, LoadedPendingImport, Manifest, PendingImportMeta } from "./records";
import { call } from "./shell";

export type * from "./records";

const done = async (answer: Promise<null>): Promise<void> => {
  await answer;
};

export const backend = {
  libraryFolder: () => call("library_folder"),
  revealLibrary: () => done(call("library_reveal")),
  listBooks: () => call("library_list"),
  createBook: (manifest: Manifest, snapshot: Uint8Array) =>
    call("book_create", encodeManifestMessage(manifest, snapshot)),
  renameBook: (id: string, title: string) => call("book_rename", { id, title }),
  duplicateBook: (id: string, title: string) => call("book_duplicate", { id, title, now: new Date().toISOString() }),
  trashBook: (id: string) => done(call("book_trash", { id })),
  listTrash: () => call("trash_list"),
  restoreBook: (id: string) => call("trash_restore", { id }),
  emptyTrash: () => done(call("trash_empty")),
  revealBook: (id: string) => done(call("book_reveal", { id })),
  revealBackups: (id: string) => done(call("book_reveal_backups", { id })),
  openBook: (id: string) => call("book_open", { id }),
  /** A book's snapshot without the opening's backup copy: for reading a book nobody edits. */
  readBook: (id: string) => call("book_read", { id }),
  keepBeforeFormat: (id: string, schema: number) => done(call("book_keep_before_format", { id, schema })),
  /** A save framed already (`frameSave`; the open book frames it away from the page's thread). */
  sendSave: ({ command, body }: FramedSave) =>
    command === "book_save" ? call("book_save", body) : call("book_save_with_entries", body),
  bookEntryNames: (id: string) => call("book_entry_names", { id }),
  readBookEntry: (id: string, name: string) => call("book_entry_read", { id, name }),
  journalAppend: (id: string, update: Uint8Array) => done(call("journal_append", update, { "book-id": id })),
  journalRead: async (id: string) => decodeJournalEntries(await call("journal_read", { id })),
  journalTrim: (id: string, count: number) => done(call("journal_trim", { id, count })),
  takeOpened: () => call("library_take_opened"),
  onLibraryChanged: (handler: (payload: unknown) => void) => subscribe(events.libraryChanged, handler),
  onOpenedElsewhere: (handler: (payload: unknown) => void) => subscribe(events.libraryOpened, handler),
  takeOpenedImports: () => call("import_take_opened"),
  onImportOpenedElsewhere: (handler: (payload: unknown) => void) => subscribe(events.importOpened, handler),
  /** The window shell's drags of files over the web view: "enter", "over", "leave", "drop" with the dropped paths. */
  onWindowDrag: (handler: (payload: unknown) => void) => subscribe(events.windowDrag, handler),
  importRead: (path: string) => call("import_read", { path }),
  importReadBytes: (name: string, bytes: Uint8Array) => call("import_read_bytes", encodeNameMessage(name, bytes)),
  savePendingImport: (meta: PendingImportMeta, read: unknown, snapshot: Uint8Array) =>
    done(call("import_pending_save", encodePendingImport(meta, read, snapshot))),
  putBackPendingImport: (bytes: Uint8Array) => done(call("import_pending_save", bytes)),
  listPendingImports: () => call("import_pending_list"),
  loadPendingImport: async (id: string): Promise<LoadedPendingImport> => {
    const raw = await call("import_pending_load", { id });
    return { ...decodePendingImport(raw), raw };
  },
  dropPendingImport: (id: string) => done(call("import_pending_drop", { id })),
  exportPreview: (model: ExportModel) => call("export_preview", { model }),
  exportPageSvg: (id: number, index: number) => call("export_page_svg", { id, index }),
  exportFile: (model: ExportModel, format: ExportFormat, markdown?: string) =>
    call("export_file", { model, format, markdown }),
  exportNet: (manifest: Manifest, snapshot: Uint8Array) =>
    call("export_net", encodeManifestMessage(manifest, snapshot)),
  identity: () => call("identity_get"),
  identityAddMine: (id: string) => call("identity_add_mine", { id }),
  identityRemoveMine: (id: string) => call("identity_remove_mine", { id }),
  identityRefuse: (id: string) => call("identity_refuse", { id }),
  identityUnrefuse: (id: string) => call("identity_unrefuse", { id }),
  identitySetName: (id: string, name: string) => call("identity_set_name", { id, name }),
  captureWindow: () => call("capture_window"),
  mcpStart: () => call("mcp_start"),
  mcpStop: () => done(call("mcp_stop")),
  mcpInfo: () => call("mcp_info"),
  mcpRegenerateToken: () => call("mcp_regenerate_token"),
  mcpRespond: (id: number, result: unknown) => done(call("mcp_respond", { id, result })),
  onMcpRequest: (handler: (payload: unknown) => void) => subscribe(events.mcpRequest, handler),
  onMcpClient: (handler: (payload: unknown) => void) => subscribe(events.mcpClient, handler),
};

export type Backend = typeof backend;
