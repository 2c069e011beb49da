// The calls of the features this build does not have yet (the clean copy, the assistant). No
// manifest declares their commands, so the back end has none to call: each answers as the
// feature's absence without calling (no endpoint), and an action of such a feature is refused
// as the shell refuses a command it does not know.
import type { Manifest, McpConnectionInfo } from "./records";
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
  exportNet: notBuilt<[manifest: Manifest, snapshot: Uint8Array], { path: string }>("export_net"),
  mcpStart: notBuilt<[], McpConnectionInfo>("mcp_start"),
  mcpStop: answering<void>(() => {}),
  mcpInfo: answering<McpConnectionInfo | null>(() => null),
  mcpRegenerateToken: answering<McpConnectionInfo | null>(() => null),
  mcpRespond: notBuilt<[id: number, result: unknown]>("mcp_respond"),
};
