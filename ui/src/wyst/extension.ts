// Extension records: everything a block type, mark or feature brings to an engine.
import type { BlockClass } from "./block.svelte";
import type { CommandDefinition, CommandContextProvider } from "./commands";
import type { EngineSerializer } from "./serializers";
import type { Wyst } from "./wyst.svelte";

export type Hook = (wyst: Wyst, ...args: never[]) => unknown;
export type Action = (wyst: Wyst, data: unknown, topic: string) => unknown;

/** How a mark expands at its edges when text is typed there. */
export interface TextStyle {
  expand: "before" | "after" | "none" | "both";
}

export interface PasteFileHandler {
  priority?: number;
  [key: string]: unknown;
}

export interface ExtensionFields {
  block?: BlockClass;
  defaultBlock?: boolean;
  component?: unknown;
  hooks?: Record<string, Hook>;
  serializers?: Record<string, EngineSerializer>;
  actions?: Record<string, Action>;
  commands?: Record<string, CommandDefinition>;
  commandContext?: CommandContextProvider;
  pasteInterpreters?: unknown[];
  pasteFileHandlers?: PasteFileHandler[];
  inputRules?: unknown[];
  slashCommands?: unknown[];
  textStyles?: Record<string, TextStyle>;
}

export interface Extension extends ExtensionFields {
  readonly name: string;
}

export function extension(name: string, fields: ExtensionFields = {}): Extension {
  return Object.freeze({ ...fields, name });
}
