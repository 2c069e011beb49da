// The calls of the features this build does not have yet (the clean copy). No manifest declares
// their commands, so the back end has none to call: an action of such a feature is refused as the
// shell refuses a command it does not know, without calling.
import type { Manifest } from "./records";
import { BackendError } from "./shell";

/** The refusal of an action of a feature that is not built. */
const notBuilt =
  <Args extends unknown[], T = void>(command: string) =>
  (..._args: Args): Promise<T> =>
    Promise.reject(new BackendError(`unknown command ${command}`, 404, "unknownCommand"));

export const absentCalls = {
  exportNet: notBuilt<[manifest: Manifest, snapshot: Uint8Array], { path: string }>("export_net"),
};
