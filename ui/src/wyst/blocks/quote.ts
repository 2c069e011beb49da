// The quotation: one text drawn as a block quote.
import type { HtmlRule, MarkdownRule, ReaderContext } from "../block.svelte";
import { extension, type FragmentItem } from "../extension";
import { runsToMarkdown } from "../markdown";
import { TextBlock } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import { paragraphHtml } from "./paragraph";
import QuoteView from "./Quote.svelte";
import { hasText, inlineHtml, inlineMarkdown, interruptsParagraph, markdownBlocks } from "./readers";
import { kindKey, retypeHere, retypeTyped, spaceRule, type BlockCaret } from "./typed";

export const BLOCKQUOTE = "blockquote";

const QUOTE_LINE = /^ {0,3}>/;
const QUOTE_MARKER = /^ {0,3}> ?/;
const HARD_BREAK_END = /(?: {2,}|\\)$/;

/** A quote line's content: its quote markers removed, however deeply they nest. */
export function quoteContent(line: string): string {
  let content = line;
  while (QUOTE_MARKER.test(content)) content = content.replace(QUOTE_MARKER, "");
  return content;
}

const isBlank = (line: string) => line.trim() === "";

/** The quote lines from the index, with the lazy continuation lines that belong to them. */
function consumeQuote(lines: readonly string[], index: number, context: ReaderContext): number {
  let last = quoteContent(lines[index] ?? "");
  let at = index + 1;
  for (; at < lines.length; at++) {
    const line = lines[at]!;
    if (QUOTE_LINE.test(line)) {
      last = quoteContent(line);
      continue;
    }
    const joined = context.joinLines === true || HARD_BREAK_END.test(lines[at - 1]!);
    const lazy =
      !isBlank(line) &&
      !isBlank(last) &&
      joined &&
      !interruptsParagraph(context, lines, at) &&
      !interruptsParagraph(context, [last], 0);
    if (!lazy) break;
    last = line;
  }
  return at - index;
}

function quoteFromMarkdown(
  lines: readonly string[],
  context: ReaderContext,
): FragmentItem | FragmentItem[] | undefined {
  const contents = lines.map(quoteContent);
  const blocks = markdownBlocks(context, contents, { joinLines: true, softBreak: context.joinLines ? " " : "\n" });
  if (!blocks) {
    const delta = inlineMarkdown(context, contents.join("\n"));
    return hasText(delta) ? { type: BLOCKQUOTE, delta } : undefined;
  }
  const items = blocks.map((item) =>
    item.type === "paragraph" ? { type: BLOCKQUOTE, delta: item.delta ?? [] } : item,
  );
  return items.length > 1 ? items : items[0];
}

export class Quote extends TextBlock {
  static override placeholder = "Quote...";
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 10, detect: QUOTE_LINE, consume: consumeQuote, interruptsParagraph: true },
  ];
  static override fromMarkdown = quoteFromMarkdown;
  static override htmlRules: readonly HtmlRule[] = [{ selector: "blockquote", priority: 10 }];
  static override fromHTML = (element: Element, context?: ReaderContext): FragmentItem | undefined => {
    const delta = inlineHtml(context, element);
    return hasText(delta) ? { type: BLOCKQUOTE, delta } : undefined;
  };
  static override toMarkdown = (item: FragmentItem) => {
    const text = runsToMarkdown(item.delta);
    return text === "" ? "" : `> ${text}`;
  };
  static override toHtml = (item: FragmentItem) => paragraphHtml("blockquote", item);
}

/** Backspace at a quote's start, or Enter in an empty one, leaves the quote. */
const leave = (wyst: Wyst, { block }: BlockCaret) => retypeHere(wyst, block, "paragraph");

const quoteKeys = {
  "blockquote:leave-empty": kindKey(BLOCKQUOTE, "Leave the quote", ["Enter"], ({ text }) => text.text === "", leave),
  "blockquote:leave": kindKey(
    BLOCKQUOTE,
    "Make the quote a paragraph",
    ["Backspace"],
    ({ offset }) => offset === 0,
    leave,
  ),
};

/** ">" and a space at a block's start make it a quote. */
const typedMarker = spaceRule(
  /^>$/,
  (wyst, block) => !(block instanceof Quote) && retypeTyped(wyst, block, " ", 2, BLOCKQUOTE),
);

export const quoteExtension = extension(BLOCKQUOTE, {
  block: Quote,
  component: QuoteView,
  slashCommands: [
    {
      title: "Quote",
      icon: '"',
      aliases: ["quote", "blockquote"],
      group: "blocks",
      order: 20,
      run: (wyst: Wyst) => wyst.exec(BLOCKQUOTE),
    },
  ],
  actions: { [BLOCKQUOTE]: (wyst) => wyst.exec("block:transform", { type: BLOCKQUOTE }) },
  commands: quoteKeys,
  inputRules: [typedMarker],
});
