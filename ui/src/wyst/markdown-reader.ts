// The Markdown block reader: the text is cut into lines, its link reference definitions taken
// out, and every line handed to the `markdownRules` of the registered block types, highest
// priority first; each type reads the lines its rule takes. The inline level is markdown-inline.ts.
import type { MarkdownRule, ReaderContext } from "./block.svelte";
import { ruleTable, type RuleEntry } from "./blocks/readers";
import type { FragmentItem } from "./extension";
import {
  normalizeLabel,
  parseInlineMarkdown,
  parseInlineMarkdownSegments,
  unescapePunctuation,
  type LinkReferences,
} from "./markdown-inline";
import type { Wyst } from "./wyst.svelte";

export type MarkdownRuleEntry = RuleEntry<MarkdownRule>;

/** Every Markdown rule of every registered block type, highest priority first. */
export const markdownRuleTable = (wyst: Wyst): MarkdownRuleEntry[] => ruleTable(wyst, (Class) => Class.markdownRules);

const OPENING_FENCE = /^ {0,3}(`{3,}(?=[^`]*$)|~{3,})/;
const CLOSING_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const DEFINITION =
  /^ {0,3}\[((?:[^[\]\\]|\\.)+)\]:[ \t]*(?:<((?:[^<>\\\n]|\\.)*)>|([^<\s]\S*))(?:[ \t]+(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|\((?:[^()\\]|\\.)*\)))?[ \t]*$/;

/** The text's lines, a leading byte-order mark removed. */
export function markdownLines(text: string): string[] {
  return text.replace(/^\uFEFF/, "").split(/\r\n|\r|\n/);
}

/** Takes the link reference definitions out of the lines (not inside fenced code); the first of a label wins. */
export function takeDefinitions(lines: readonly string[]): { lines: string[]; references: Map<string, string> } {
  const references = new Map<string, string>();
  const kept: string[] = [];
  let fence: string | undefined;
  for (const line of lines) {
    if (fence) {
      const closing = CLOSING_FENCE.exec(line)?.[1];
      if (closing && closing[0] === fence[0] && closing.length >= fence.length) fence = undefined;
      kept.push(line);
      continue;
    }
    const opening = OPENING_FENCE.exec(line)?.[1];
    if (opening) {
      fence = opening;
      kept.push(line);
      continue;
    }
    const definition = line.includes("]:") ? DEFINITION.exec(line) : null;
    if (!definition || definition[1]!.startsWith("^")) {
      kept.push(line);
      continue;
    }
    const label = normalizeLabel(definition[1]!);
    const destination = unescapePunctuation(definition[2] ?? definition[3] ?? "");
    if (label !== "" && !references.has(label)) references.set(label, destination);
  }
  return { lines: kept, references };
}

function detects(rule: MarkdownRule, lines: readonly string[], index: number, context: ReaderContext): boolean {
  const line = lines[index]!;
  if (typeof rule.detect === "function") return rule.detect(line, lines, index, context);
  rule.detect.lastIndex = 0;
  return rule.detect.test(line);
}

const isItem = (value: unknown): value is FragmentItem =>
  typeof value === "object" && value !== null && typeof (value as { type?: unknown }).type === "string";

function answerItems(answer: unknown): FragmentItem[] | undefined {
  if (Array.isArray(answer)) {
    const items = answer.filter(isItem);
    return items.length > 0 ? items : undefined;
  }
  return isItem(answer) ? [answer] : undefined;
}

interface Reading {
  table: readonly MarkdownRuleEntry[];
  references: LinkReferences;
  images: boolean;
}

/** The reader's context: the inline parsers over the references, and the block reader's own seams. */
function readerContext(reading: Reading, options: ReaderContext): ReaderContext {
  const { table, references } = reading;
  const context: ReaderContext = {
    joinLines: false,
    ...options,
    parseInline: (text: string) => parseInlineMarkdown(text, references),
    // Images stand apart only where a block can hold them; elsewhere they read as their text.
    ...(reading.images ? { parseInlineSegments: (text: string) => parseInlineMarkdownSegments(text, references) } : {}),
    interrupts: (lines: readonly string[], index: number) =>
      table.some(({ rule }) => {
        const marker = rule.interruptsParagraph;
        if (typeof marker === "function")
          return (marker as (...args: unknown[]) => boolean)(lines[index]!, lines, index, context);
        return marker === true && detects(rule, lines, index, context);
      }),
    parseBlocks: (lines: readonly string[], extra: ReaderContext = {}) =>
      readBlocks(table, lines, readerContext(reading, { ...options, ...extra })),
  };
  return context;
}

/** Reads lines into items with the rules of the table. */
function readBlocks(
  table: readonly MarkdownRuleEntry[],
  lines: readonly string[],
  context: ReaderContext,
): FragmentItem[] {
  const items: FragmentItem[] = [];
  for (let index = 0; index < lines.length;) {
    if (lines[index]!.trim() === "") {
      index++;
      continue;
    }
    let taken = 1;
    for (const { rule, Class } of table) {
      if (!detects(rule, lines, index, context)) continue;
      const count = Math.max(1, Math.min(lines.length - index, rule.consume?.(lines, index, context) ?? 1));
      const read = answerItems(Class.fromMarkdown?.(lines.slice(index, index + count), context, rule));
      if (!read) continue;
      items.push(...read);
      taken = count;
      break;
    }
    index += taken;
  }
  return items;
}

/** The items that the registered block types read from the Markdown text; none when no type has rules. */
export function readMarkdown(wyst: Wyst, text: string, options: ReaderContext = {}): FragmentItem[] | undefined {
  const table = markdownRuleTable(wyst);
  if (table.length === 0) return undefined;
  const { lines, references } = takeDefinitions(markdownLines(text));
  return readBlocks(table, lines, readerContext({ table, references, images: wyst.registry.has("image") }, options));
}
