// The engine's document-level forms: engine JSON, Markdown and plain text.
import type { EditorBlock } from "./block.svelte";
import type { Wyst } from "./wyst.svelte";

export type EngineSerializer = (wyst: Wyst) => unknown;

export interface JsonBlock {
  id?: string;
  type?: string;
  content?: string | { text?: unknown }[];
  children?: JsonBlock[];
  [key: string]: unknown;
}

export interface JsonDocument {
  version: "1";
  blocks: JsonBlock[];
}

function serializedRoots<T>(wyst: Wyst, format: string, keep: (value: unknown) => value is T): T[] {
  return wyst.children.map((block: EditorBlock) => block.serialize(format)).filter(keep);
}

function isJsonBlock(value: unknown): value is JsonBlock {
  return typeof value === "object" && value !== null;
}

function isNonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

function ownText(block: JsonBlock): string {
  if (typeof block.content === "string") return block.content;
  return (block.content ?? []).map((run) => (typeof run.text === "string" ? run.text : "")).join("");
}

/** A JSON block's text and its children's, joined by the separator its type asks for. */
function blockText(wyst: Wyst, block: JsonBlock): string {
  const separator = (typeof block.type === "string" && wyst.registry.get(block.type)?.textSeparator) || "\n\n";
  return [ownText(block), ...(block.children ?? []).map((child) => blockText(wyst, child))]
    .filter((part) => part !== "")
    .join(separator);
}

export const engineSerializers: Record<string, EngineSerializer> = {
  json: (wyst): JsonDocument => ({ version: "1", blocks: serializedRoots(wyst, "json", isJsonBlock) }),
  markdown: (wyst) => serializedRoots(wyst, "markdown", isNonEmptyText).join("\n\n"),
  text: (wyst) =>
    serializedRoots(wyst, "json", isJsonBlock)
      .map((block) => blockText(wyst, block))
      .filter((text) => text !== "")
      .join("\n\n"),
};
