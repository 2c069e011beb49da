import { inWindowShell, listen } from "./shell";

/** The names of the back end's events. */
export const events = {
  libraryChanged: "library://changed",
  libraryOpened: "library://opened",
  importOpened: "import://opened",
  windowDrag: "window://drag",
  mcpRequest: "mcp://request",
  mcpClient: "mcp://client",
} as const;

export type EventName = (typeof events)[keyof typeof events];

const nothing = () => {};

/** Calls the handler with each payload of the event; outside the window nothing is subscribed. */
export function subscribe<T = unknown>(name: EventName, handler: (payload: T) => void): () => void {
  if (!inWindowShell()) return nothing;
  return listen(name, (payload) => handler(payload as T));
}
