// The calls of the features this build does not have yet (imports and pending
// imports, the clean copy). No manifest declares their commands, so the back end
// has none to call: each answers as the feature's absence without calling (no pending
// imports, no launch manuscripts), and an action of such a feature is refused
// as the shell refuses a command it does not know.
import type {
  ImportedDocument,
  LoadedPendingImport,
  Manifest,
  PendingImportMeta,
} from "./records";
import { BackendError } from "./shell";

/** The refusal of an action of a feature that is not built. */
const notBuilt =
  <Args extends unknown[], T = void>(command: string) =>
  (..._args: Args): Promise<T> =>
    Promise.reject(new BackendError(`unknown command ${command}`, 404, "unknownCommand"));

const answering =
  <T>(value: () => T) =>
  async (): Promise<T> =>
    value();

export const absentCalls = {
  takeOpenedImports: answering<string[]>(() => []),
  importReadBytes: notBuilt<[name: string, bytes: Uint8Array], ImportedDocument>("import_read_bytes"),
  savePendingImport: notBuilt<[meta: PendingImportMeta, read: unknown, snapshot: Uint8Array]>("import_pending_save"),
  putBackPendingImport: notBuilt<[bytes: Uint8Array]>("import_pending_save"),
  listPendingImports: answering<PendingImportMeta[]>(() => []),
  loadPendingImport: notBuilt<[id: string], LoadedPendingImport>("import_pending_load"),
  dropPendingImport: notBuilt<[id: string]>("import_pending_drop"),
  exportNet: notBuilt<[manifest: Manifest, snapshot: Uint8Array], { path: string }>("export_net"),
};
