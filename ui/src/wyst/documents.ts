// Replacing a document's content from the engine JSON, from Markdown or from a fragment. The
// written forms (JSON, Markdown, text) are in serializers.ts.
import type { Props } from "./block.svelte";
import type { Fragment, FragmentItem } from "./extension";
import { createPasteBlock } from "./fragment";
import { orderedInterpreters } from "./paste";
import { fragmentItems } from "./sanitize";
import type { JsonBlock } from "./serializers";
import type { Run } from "./text-utils";
import type { Wyst } from "./wyst.svelte";

/** The extension whose `text/plain` interpreter reads Markdown. */
const MARKDOWN_READER = "markdown-paste";
const OWN_KEYS = new Set(["id", "uid", "type", "props", "content", "children"]);

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function runsOfContent(content: unknown): Run[] | undefined {
  if (typeof content === "string") return content === "" ? [] : [{ insert: content }];
  if (!Array.isArray(content)) return undefined;
  return content
    .filter((entry): entry is Record<string, unknown> => isRecord(entry) && typeof entry.text === "string")
    .map(({ text, ...marks }) =>
      Object.keys(marks).length > 0 ? { insert: text as string, attributes: marks } : { insert: text as string },
    );
}

/** An engine JSON block as a fragment item: its ids dropped, its other keys taken as props. */
export function jsonBlockToItem(block: JsonBlock): FragmentItem {
  const props: Props = {};
  for (const [key, value] of Object.entries(block)) if (!OWN_KEYS.has(key)) props[key] = value;
  if (isRecord(block.props)) Object.assign(props, block.props);
  delete props.uid;
  const item: FragmentItem = { type: block.type as string, partial: false };
  if (Object.keys(props).length > 0) item.props = props;
  const delta = runsOfContent(block.content);
  if (delta) item.delta = delta;
  if (Array.isArray(block.children)) item.children = jsonBlocksToItems(block.children);
  return item;
}

export function jsonBlocksToItems(blocks: readonly unknown[]): FragmentItem[] {
  return blocks
    .filter((block): block is JsonBlock => isRecord(block) && typeof block.type === "string")
    .map(jsonBlockToItem);
}

/** Replaces every root block with the fragment's items (an undo step of its own); false when it gave none. */
export async function importFragment(wyst: Wyst, fragment: Fragment): Promise<boolean> {
  const items = fragmentItems(wyst, fragment);
  if (items.length === 0) return false;
  await wyst.transact(() => {
    for (const root of [...wyst.children]) root.destroy();
    for (const item of items) createPasteBlock(wyst, item, undefined);
  });
  return true;
}

/** Replaces the content from the engine JSON (a document or its text; a syntax error is thrown). */
export async function importJSON(wyst: Wyst, source: unknown): Promise<boolean> {
  const document: unknown = typeof source === "string" ? JSON.parse(source) : source;
  if (!isRecord(document)) {
    wyst.warn("importJSON: nothing to import");
    return false;
  }
  const version = document.version;
  if (version !== undefined && String(version) !== "1") {
    wyst.warn(
      `importJSON: unsupported export version ${JSON.stringify(version)} (this editor reads version 1): nothing imported`,
    );
    return false;
  }
  const items = jsonBlocksToItems(Array.isArray(document.blocks) ? document.blocks : []);
  if (items.length === 0) {
    wyst.warn("importJSON: nothing to import");
    return false;
  }
  return importFragment(wyst, { blocks: items, ...(isRecord(document.assets) ? { assets: document.assets } : {}) });
}

/** Replaces the content from Markdown, read by the Markdown reader's interpreter. */
export async function importMarkdown(wyst: Wyst, text: string): Promise<boolean> {
  const reader = wyst.extensions.find((extension) => extension.name === MARKDOWN_READER);
  const interpreters = new Set(reader?.pasteInterpreters ?? []);
  const interpreter = orderedInterpreters(wyst).find(
    (candidate) => candidate.format === "text/plain" && interpreters.has(candidate),
  );
  if (!interpreter) {
    wyst.warn("importMarkdown: MarkdownPasteExtension not loaded");
    return false;
  }
  const fragment = interpreter.interpret(text, wyst, { joinLines: true });
  if (!fragment) {
    wyst.warn("importMarkdown: nothing to import");
    return false;
  }
  return importFragment(wyst, fragment);
}
