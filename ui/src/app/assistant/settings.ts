// The assistant's grants and call log as local storage keeps them, read back field by field so
// that a damaged value costs only itself.
import { readStored, writeStored } from "../storage";
import { RIGHTS, type Right } from "./tools";

export const SETTINGS_KEY = "tansel.mcp.settings";
export const LOG_KEY = "tansel.mcp.log";
export const LOG_LIMIT = 200;

export type Rights = Record<Right, boolean>;

export const DEFAULT_RIGHTS: Readonly<Rights> = { outline: true, text: false, search: false, stats: false };

export interface McpSettings {
  readonly enabled: boolean;
  readonly rights: Rights;
  readonly books: string[];
}

export interface McpLogEntry {
  readonly at: string;
  readonly client: string;
  readonly tool: string;
  readonly text: string;
}

const parsed = (text: string): unknown => {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
};

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function readSettings(): McpSettings {
  const stored = parsed(readStored(SETTINGS_KEY, "{}"));
  const settings = isRecord(stored) ? stored : {};
  const rights = isRecord(settings.rights) ? settings.rights : {};
  return {
    enabled: settings.enabled === true,
    rights: Object.fromEntries(
      RIGHTS.map((right) => [right, typeof rights[right] === "boolean" ? rights[right] : DEFAULT_RIGHTS[right]]),
    ) as Rights,
    books: Array.isArray(settings.books) ? settings.books.filter((id): id is string => typeof id === "string") : [],
  };
}

export function writeSettings({ enabled, rights, books }: McpSettings): void {
  const ordered = Object.fromEntries(RIGHTS.map((right) => [right, rights[right]]));
  writeStored(SETTINGS_KEY, JSON.stringify({ enabled, rights: ordered, books }));
}

/** The stored log's last 200 entries as they stand; anything but an array is an empty log. */
export function readLog(): McpLogEntry[] {
  const stored = parsed(readStored(LOG_KEY, "[]"));
  return Array.isArray(stored) ? (stored.slice(-LOG_LIMIT) as McpLogEntry[]) : [];
}

export const writeLog = (log: readonly McpLogEntry[]): void => writeStored(LOG_KEY, JSON.stringify(log));
