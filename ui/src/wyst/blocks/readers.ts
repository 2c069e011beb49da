// Typed access to what the Markdown and HTML readers put in a reader context, for the block
// types' `fromMarkdown` and `fromHTML`.
import type { BlockClass, ReaderContext } from "../block.svelte";
import type { FragmentItem } from "../extension";
import type { Run } from "../text-utils";
import type { Wyst } from "../wyst.svelte";

/** A reading rule with the block type it belongs to. */
export interface RuleEntry<R> {
  rule: R;
  Class: BlockClass;
}

/** One kind of reading rule of every registered block type, highest priority first (ties keep registration order). */
export function ruleTable<R extends { priority?: number }>(
  wyst: Wyst,
  rulesOf: (Class: BlockClass) => readonly R[] | undefined,
): RuleEntry<R>[] {
  const entries = [...wyst.registry.values()].flatMap((Class) =>
    (rulesOf(Class) ?? []).map((rule) => ({ rule, Class })),
  );
  return entries.sort((a, b) => (b.rule.priority ?? 0) - (a.rule.priority ?? 0));
}

/** A line's inline Markdown as runs; its plain text when the reader gives no inline parser. */
export function inlineMarkdown(context: ReaderContext, text: string): Run[] {
  const parse = context.parseInline;
  if (typeof parse === "function") return (parse as (text: string) => Run[])(text);
  return text === "" ? [] : [{ insert: text }];
}

/** An element's inline runs; its text content when the reader gives no inline parser. */
export function inlineHtml(context: ReaderContext | undefined, element: Element): Run[] {
  const parse = context?.parseInline;
  if (typeof parse === "function") return (parse as (element: Element) => Run[])(element);
  const text = element.textContent ?? "";
  return text === "" ? [] : [{ insert: text }];
}

/** The lines read as blocks by the reader's block parser; none when the reader has no block parser. */
export function markdownBlocks(
  context: ReaderContext,
  lines: readonly string[],
  options: ReaderContext,
): FragmentItem[] | undefined {
  const parse = context.parseBlocks;
  if (typeof parse !== "function") return undefined;
  return (parse as (lines: readonly string[], options: ReaderContext) => FragmentItem[])(lines, options);
}

/** An element read as blocks by the HTML reader; none when the reader has no block parser. */
export function htmlBlocks(context: ReaderContext | undefined, element: Element): FragmentItem[] {
  const parse = context?.parseBlocks;
  return typeof parse === "function" ? (parse as (element: Element) => FragmentItem[])(element) : [];
}

/** Elements read as blocks by the reader, copied into a scratch container first; none when the reader reads no children. */
export function htmlChildren(
  context: ReaderContext | undefined,
  document: Document,
  elements: readonly Element[],
): FragmentItem[] {
  const parse = context?.parseChildren;
  if (typeof parse !== "function" || elements.length === 0) return [];
  const scratch = document.createElement("div");
  for (const element of elements) scratch.append(element.cloneNode(true));
  return (parse as (element: Element) => FragmentItem[])(scratch);
}

/** Whether the line at the index interrupts a paragraph, as the reader's rules say. */
export function interruptsParagraph(context: ReaderContext, lines: readonly string[], index: number): boolean {
  const interrupts = context.interrupts;
  return (
    typeof interrupts === "function" &&
    Boolean((interrupts as (lines: readonly string[], index: number) => boolean)(lines, index))
  );
}

/** Whether runs hold any text. */
export function hasText(runs: readonly Run[]): boolean {
  return runs.some((run) => typeof run.insert !== "string" || run.insert !== "");
}
