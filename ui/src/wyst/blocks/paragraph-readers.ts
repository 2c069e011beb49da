// The paragraph's reading rules: the Markdown rule that takes every line no other rule takes
// (with the table rule beside it) and the HTML rules of `p`, of quotes when no quote type is
// registered, and of tables.
import type { HtmlRule, MarkdownRule, ReaderContext } from "../block.svelte";
import type { FragmentItem } from "../extension";
import type { InlineSegment } from "../markdown-inline";
import type { Run } from "../text-utils";
import { hasText, inlineHtml, inlineMarkdown, interruptsParagraph } from "./readers";
import { htmlTableParagraphs, markdownTableParagraphs, startsTable, tableExtent } from "./table-paragraphs";

const isBlank = (line: string) => line.trim() === "";

/** One line on paste; with `joinLines` the line and the next non-blank lines that do not interrupt it. */
function consumeParagraph(lines: readonly string[], index: number, context: ReaderContext): number {
  if (!context.joinLines) return 1;
  let at = index + 1;
  while (at < lines.length && !isBlank(lines[at]!) && !interruptsParagraph(context, lines, at)) at++;
  return at - index;
}

export const PARAGRAPH_MARKDOWN_RULES: readonly MarkdownRule[] = [
  {
    priority: 1,
    table: true,
    detect: (_line, lines, index) => startsTable(lines, index),
    consume: (lines, index, context) => tableExtent(lines, index, (all, at) => interruptsParagraph(context, all, at)),
    interruptsParagraph: true,
  },
  { priority: 0, detect: () => true, consume: consumeParagraph },
];

const HARD_BREAK_END = /(?: {2,}|\\)$/;

/** The lines as one text: hard breaks kept as line feeds, soft ones as the context's joint. */
function joinParagraphLines(lines: readonly string[], context: ReaderContext): string {
  const first = lines[0] ?? "";
  let text = context.joinLines || /^(?: {4}|\s*\t)/.test(first) ? first.replace(/^\s+/, "") : first;
  for (let i = 1; i < lines.length; i++) {
    text += (HARD_BREAK_END.test(lines[i - 1]!) ? "\n" : (context.softBreak ?? " ")) + lines[i]!.replace(/^\s+/, "");
  }
  return text;
}

function trimEdge(runs: Run[], edge: "start" | "end"): Run[] {
  const out = runs.map((run) => ({ ...run }));
  const at = edge === "start" ? 0 : out.length - 1;
  const run = out[at];
  if (run && typeof run.insert === "string")
    run.insert = edge === "start" ? run.insert.replace(/^\s+/u, "") : run.insert.replace(/\s+$/u, "");
  return out.filter((piece) => piece.insert !== "");
}

/** Stand-alone images split out of the text: image items between paragraphs. */
function segmentItems(segments: readonly InlineSegment[], partial: FragmentItem["partial"]): FragmentItem[] {
  return segments.flatMap((segment, i): FragmentItem[] => {
    if (segment.kind === "image")
      return [{ type: "image", partial: false, props: { alt: segment.alt, ref: segment.ref } }];
    let runs = segment.runs;
    if (i > 0) runs = trimEdge(runs, "start");
    if (i < segments.length - 1) runs = trimEdge(runs, "end");
    return hasText(runs) ? [{ type: "paragraph", partial, delta: runs }] : [];
  });
}

export function paragraphFromMarkdown(
  lines: readonly string[],
  context: ReaderContext,
  rule: MarkdownRule,
): FragmentItem | FragmentItem[] | undefined {
  if (rule.table) return markdownTableParagraphs(lines, context);
  const text = joinParagraphLines(lines, context);
  const partial = context.joinLines ? false : "both";
  const segments = context.parseInlineSegments;
  if (typeof segments === "function")
    return segmentItems((segments as (text: string) => InlineSegment[])(text), partial);
  const delta = inlineMarkdown(context, text);
  return hasText(delta) ? { type: "paragraph", partial, delta } : undefined;
}

export const PARAGRAPH_HTML_RULES: readonly HtmlRule[] = [
  { selector: "p", priority: -100 },
  { selector: "blockquote", priority: -100 },
  { selector: "table", priority: -100 },
];

export function paragraphFromHtml(
  element: Element,
  context?: ReaderContext,
): FragmentItem | FragmentItem[] | undefined {
  if (element.localName === "table") return htmlTableParagraphs(element, context);
  const delta = inlineHtml(context, element);
  return hasText(delta) ? { type: "paragraph", partial: false, delta } : undefined;
}
