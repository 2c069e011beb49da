// The engine's document-level forms: engine JSON, Markdown and plain text.
import { ContainerBlock, type EditorBlock } from "./block.svelte";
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

const isBlank = (line: string) => line.trim() === "";

function lastLineOf(text: string): string | undefined {
  const lines = text.split("\n");
  for (let i = lines.length - 1; i >= 0; i -= 1) if (!isBlank(lines[i]!)) return lines[i];
  return undefined;
}

/** Every block type joins its parts on a line break, so no line of the text form spans two blocks. */
function partsEndLines(wyst: Wyst): boolean {
  return [...wyst.registry.values()].every((type) => (type.textSeparator || "\n\n").includes("\n"));
}

/**
 * The last non-blank line of the plain-text form, read from the end of the document: only the
 * blocks after the one holding that line are written out, not the whole book.
 */
export function lastTextLine(wyst: Wyst): string | undefined {
  if (!partsEndLines(wyst)) return lastLineOf(String(engineSerializers.text!(wyst)));
  const lineOf = (block: EditorBlock, read: (json: JsonBlock) => string) => {
    const json = block.serialize("json");
    return isJsonBlock(json) ? lastLineOf(read(json)) : undefined;
  };
  const fromEnd = (blocks: readonly EditorBlock[]): string | undefined => {
    for (let i = blocks.length - 1; i >= 0; i -= 1) {
      const block = blocks[i]!;
      const children = block instanceof ContainerBlock ? block.children : [];
      const line =
        children.length === 0
          ? lineOf(block, (json) => blockText(wyst, json))
          : (fromEnd(children) ?? lineOf(block, ownText));
      if (line !== undefined) return line;
    }
    return undefined;
  };
  return fromEnd(wyst.children);
}
