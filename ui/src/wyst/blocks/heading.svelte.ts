// The heading: one text with a level, drawn as h1 to h6.
import type { LoroTreeNode } from "loro-crdt";
import type { EditorBlock, Props } from "../block.svelte";
import { extension, type FragmentItem } from "../extension";
import { runsToMarkdown } from "../markdown";
import { TextBehavior, TextBlock, type SplitRecord } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import HeadingView from "./Heading.svelte";
import { paragraphHtml, splitInto } from "./paragraph";

const MARKS = /^#{1,6}$/;

/** The level a heading is written and drawn with: the integer part when in 1 … 6, else 1. */
export function headingLevel(value: unknown): number {
  const level = Math.trunc(Number(value));
  return level >= 1 && level <= 6 ? level : 1;
}

export class Heading extends TextBlock {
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

  static override create(wyst: Wyst, type: string, props: Record<string, unknown> = {}, parentId?: EditorBlock["id"], index?: number) {
    return super.create(wyst, type, { ...props, level: Number(props.level) || 1 }, parentId, index);
  }
}

function headingSplit(wyst: Wyst, block: EditorBlock, split: SplitRecord): EditorBlock | undefined {
  if (!(block instanceof Heading)) return undefined;
  const length = block.text.length;
  if (split.offset === 0 && length > 0) {
    const above = wyst.insertPending("paragraph", {}, block.parent?.id, block.index);
    void wyst.transact(() => undefined, { caret: { block, offset: 0 } });
    return above;
  }
  if (split.offset >= length) {
    const below = wyst.insertPending("paragraph", {}, block.parent?.id, block.index + 1);
    void wyst.transact(() => undefined, { caret: { block: below, offset: 0 } });
    return below;
  }
  return splitInto(wyst, block, split, "heading", { level: block.level });
}

/** Backspace at the start of a heading makes it a paragraph; "## " makes a level-2 heading. */
function headingInput(wyst: Wyst, event: InputEvent, block: EditorBlock): unknown {
  const text = block.behaviors.get("text");
  const selection = block.selection;
  if (!(text instanceof TextBehavior) || !selection || selection.from !== selection.to) return undefined;
  if (event.inputType === "deleteContentBackward" && block instanceof Heading && selection.from === 0) {
    void wyst.transact(() => block.retype("paragraph"), { caret: { block, offset: 0 } });
    return wyst.BREAK;
  }
  if (event.inputType !== "insertText" || event.data !== " ") return undefined;
  const marks = text.text.slice(0, selection.from);
  if (!MARKS.test(marks)) return undefined;
  const level = marks.length;
  if (block instanceof Heading && block.level === level) return undefined;
  void wyst
    .shortcut(block, " ", (behavior) => {
      behavior.container.delete(0, level + 1);
      block.retype("heading", { level });
    })
    .then(() => {
      const live = wyst.blocks.get(block.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
  return wyst.BREAK;
}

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
    [1, 2, 3, 4, 5, 6].map((level) => [`heading:${level}`, (wyst: Wyst) => wyst.exec("block:transform", { type: "heading", props: { level } })]),
  ),
  hooks: {
    onSplit: headingSplit,
    onBeforeInput: headingInput,
  },
});
