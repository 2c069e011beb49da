// What the settings page shows and copies of the running endpoint: the address line's masked
// token and the two configurations an AI client takes in its `mcpServers` form.
import type { McpConnectionInfo } from "../../backend/records";

/** The first and last four characters around "…"; "…" alone for a token of 8 characters or fewer. */
export const shortToken = (token: string): string =>
  token.length > 8 ? `${token.slice(0, 4)}…${token.slice(-4)}` : "…";

const config = (server: object): string => JSON.stringify({ mcpServers: { tansel: server } }, null, 2);

/** The client starts the program in bridge mode and talks to it on its standard input and output. */
export function bridgeConfigText(info: McpConnectionInfo): string {
  const [command, ...args] = info.command;
  return config({ command, args });
}

/** The client talks HTTP to the endpoint, with the address and the token. */
export const httpConfigText = (info: McpConnectionInfo): string =>
  config({ type: "http", url: info.url, headers: { Authorization: `Bearer ${info.token}` } });
