// The heading: one text with a level, drawn as h1 to h6.
import type { LoroTreeNode } from "loro-crdt";
import type { EditorBlock, HtmlRule, MarkdownRule, Props, ReaderContext } from "../block.svelte";
import type { Caret } from "../bookmarks";
import { extension, type FragmentItem } from "../extension";
import { runsToMarkdown } from "../markdown";
import { TextBlock, type SplitRecord } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import HeadingView from "./Heading.svelte";
import { paragraphHtml, splitInto } from "./paragraph";
import { hasText, inlineHtml, inlineMarkdown, interruptsParagraph } from "./readers";
import { kindKey, retypeHere, spaceRule } from "./typed";

const MARKS = /^#{1,6}$/;

/** The level a heading is written and drawn with: the integer part when in 1 … 6, else 1. */
export function headingLevel(value: unknown): number {
  const level = Math.trunc(Number(value));
  return level >= 1 && level <= 6 ? level : 1;
}

const ATX = /^ {0,3}(#{1,6})[ \t]/;
const UNDERLINE = /^ {0,3}(?:=+|-+)[ \t]*$/;

/** The line of the setext underline that ends the text lines from the index; none when there is none. */
function setextUnderline(lines: readonly string[], index: number, context: ReaderContext): number | undefined {
  const last = context.joinLines ? lines.length - 1 : Math.min(lines.length - 1, index + 1);
  for (let at = index + 1; at <= last; at++) {
    const line = lines[at]!;
    if (UNDERLINE.test(line)) return at;
    if (line.trim() === "" || interruptsParagraph(context, lines, at)) return undefined;
  }
  return undefined;
}

const headingItem = (level: number, delta: FragmentItem["delta"] = []): FragmentItem | undefined =>
  hasText(delta) ? { type: "heading", partial: false, props: { level }, delta } : undefined;

function headingFromMarkdown(
  lines: readonly string[],
  context: ReaderContext,
  rule: MarkdownRule,
): FragmentItem | undefined {
  if (!rule.setext) {
    const marks = ATX.exec(lines[0] ?? "");
    return marks ? headingItem(marks[1]!.length, inlineMarkdown(context, lines[0]!.slice(marks[0].length))) : undefined;
  }
  const underline = lines.at(-1)!;
  const text = lines
    .slice(0, -1)
    .map((line) => line.trim().replace(/\\$/, ""))
    .join(" ");
  return headingItem(underline.trim().startsWith("=") ? 1 : 2, inlineMarkdown(context, text));
}

export class Heading extends TextBlock {
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 10, detect: ATX, consume: () => 1, interruptsParagraph: true },
    {
      priority: 5,
      setext: true,
      detect: (line, lines, index, context) =>
        line.trim() !== "" && setextUnderline(lines, index, context) !== undefined,
      consume: (lines, index, context) => setextUnderline(lines, index, context)! - index + 1,
    },
  ];
  static override fromMarkdown = headingFromMarkdown;
  static override htmlRules: readonly HtmlRule[] = [1, 2, 3, 4, 5, 6].map((level) => ({
    selector: `h${level}`,
    props: { level },
  }));
  static override fromHTML = (element: Element, context?: ReaderContext, rule?: HtmlRule) =>
    headingItem(headingLevel(rule?.props?.level ?? 1), inlineHtml(context, element));
  static override placeholder = (block: EditorBlock) => `Heading ${(block as Heading).level}`;
  static override toMarkdown = (item: FragmentItem) => {
    const text = runsToMarkdown(item.delta);
    return text === "" ? "" : `${"#".repeat(headingLevel(item.props?.level))} ${text}`;
  };
  static override toHtml = (item: FragmentItem) => paragraphHtml(`h${headingLevel(item.props?.level)}`, item);

  level = $state(1);

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.level = headingLevel(node.data.get("level"));
    wyst.track(node.data.subscribe(() => (this.level = headingLevel(node.data.get("level")))));
  }

  override ownProps(): Props {
    return { level: this.level };
  }

  static override create(
    wyst: Wyst,
    type: string,
    props: Record<string, unknown> = {},
    parentId?: EditorBlock["id"],
    index?: number,
  ) {
    return super.create(wyst, type, { ...props, level: Number(props.level) || 1 }, parentId, index);
  }
}

/** Enter at a heading's start opens a paragraph above it, at its end one below; inside, the tail stays a heading. */
function headingSplit(wyst: Wyst, block: EditorBlock, split: SplitRecord): Caret | undefined {
  if (!(block instanceof Heading)) return undefined;
  const length = block.text.length;
  if (split.offset === 0 && length > 0) {
    wyst.insertPending("paragraph", {}, block.parent?.id, block.index);
    return { block, offset: 0 };
  }
  if (split.offset >= length)
    return { block: wyst.insertPending("paragraph", {}, block.parent?.id, block.index + 1), offset: 0 };
  return splitInto(wyst, block, split, "heading", { level: block.level });
}

const headingKeys = {
  "heading:leave": kindKey(
    "heading",
    "Make the heading a paragraph",
    ["Backspace"],
    ({ offset }) => offset === 0,
    (wyst, { block }) => retypeHere(wyst, block, "paragraph"),
  ),
};

/** "#" to "######" and a space at a block's start make it a heading of that level. */
const typedMarks = spaceRule(MARKS, (wyst, block, match) => {
  const level = match[0].length;
  if (block instanceof Heading && block.level === level) return false;
  return wyst
    .shortcut(block, " ", (behavior) => {
      behavior.container.delete(0, level + 1);
      block.retype("heading", { level });
    })
    .then(() => {
      const live = wyst.blocks.get(block.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
});

const headingCommand = (level: number, icon: string, aliases: string[], order: number) => ({
  title: `Heading ${level}`,
  icon,
  aliases,
  group: "text",
  order,
  run: (wyst: Wyst) => wyst.exec(`heading:${level}`),
});

export const headingExtension = extension("heading", {
  block: Heading,
  component: HeadingView,
  slashCommands: [
    headingCommand(1, "H1", ["h1", "title", "heading"], 10),
    headingCommand(2, "H2", ["h2", "subtitle"], 20),
    headingCommand(3, "H3", ["h3"], 30),
  ],
  actions: Object.fromEntries(
    [1, 2, 3, 4, 5, 6].map((level) => [
      `heading:${level}`,
      (wyst: Wyst) => wyst.exec("block:transform", { type: "heading", props: { level } }),
    ]),
  ),
  commands: headingKeys,
  inputRules: [typedMarks],
  hooks: { onSplit: headingSplit },
});
