// A small Markdown block reader for the tests of the block types' rules: it runs the registered
// `markdownRules` by priority, as the engine's reader does, with plain-text inline parsing and
// a paragraph for any line no rule takes.
import type { BlockClass, FragmentItem, MarkdownRule, ReaderContext, Wyst } from "../../src/wyst";

interface Entry {
  rule: MarkdownRule;
  Class: BlockClass;
}

function ruleTable(wyst: Wyst): Entry[] {
  const entries = [...wyst.registry.values()].flatMap((Class) => Class.markdownRules.map((rule) => ({ rule, Class })));
  return entries.sort((a, b) => (b.rule.priority ?? 0) - (a.rule.priority ?? 0));
}

function detects(rule: MarkdownRule, lines: readonly string[], index: number, context: ReaderContext): boolean {
  const line = lines[index]!;
  return typeof rule.detect === "function" ? rule.detect(line, lines, index, context) : rule.detect.test(line);
}

/** The paragraph rule: one line, or with `joinLines` every following line until a blank or interrupting one. */
function paragraph(lines: readonly string[], index: number, context: ReaderContext, items: FragmentItem[]): number {
  let end = index + 1;
  if (context.joinLines) {
    const interrupts = context.interrupts as (lines: readonly string[], index: number) => boolean;
    while (end < lines.length && lines[end]!.trim() !== "" && !interrupts(lines, end)) end++;
  }
  let text = "";
  for (const line of lines.slice(index, end)) {
    if (text === "") text = line.trim();
    else text += (/(?: {2,}|\\)$/.test(text) ? "\n" : (context.softBreak ?? " ")) + line.trim();
  }
  items.push({ type: "paragraph", delta: [{ insert: text.replace(/(?: {2,}|\\)\n/g, "\n") }] });
  return end - index;
}

export function readMarkdownLines(wyst: Wyst, lines: readonly string[], options: ReaderContext = {}): FragmentItem[] {
  const table = ruleTable(wyst);
  const context: ReaderContext = {
    ...options,
    parseInline: (text: string) => (text === "" ? [] : [{ insert: text }]),
    interrupts: (all: readonly string[], index: number) =>
      table.some(({ rule }) => {
        if (typeof rule.interruptsParagraph === "function") return rule.interruptsParagraph(all[index]!);
        return rule.interruptsParagraph === true && detects(rule, all, index, context);
      }),
    parseBlocks: (inner: readonly string[], extra: ReaderContext) => readMarkdownLines(wyst, inner, { ...options, ...extra }),
  };
  const items: FragmentItem[] = [];
  for (let index = 0; index < lines.length; ) {
    if (lines[index]!.trim() === "") {
      index++;
      continue;
    }
    let taken = 0;
    for (const { rule, Class } of table) {
      if (!detects(rule, lines, index, context)) continue;
      const count = Math.max(1, rule.consume?.(lines, index, context) ?? 1);
      const answer = Class.fromMarkdown?.(lines.slice(index, index + count), context, rule) as FragmentItem | FragmentItem[] | undefined;
      if (!answer) continue;
      items.push(...(Array.isArray(answer) ? answer : [answer]));
      taken = count;
      break;
    }
    if (taken === 0) taken = paragraph(lines, index, context, items);
    index += taken;
  }
  return items;
}

export const readMarkdown = (wyst: Wyst, text: string, options: ReaderContext = {}) => readMarkdownLines(wyst, text.split("\n"), options);
