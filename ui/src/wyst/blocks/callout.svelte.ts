// The callout: a highlighted note of one of five kinds, one text in which Enter makes a new line.
import type { LoroTreeNode } from "loro-crdt";
import type { BlockClass, HtmlRule, MarkdownRule, Props, ReaderContext } from "../block.svelte";
import { extension, type FragmentItem } from "../extension";
import { escapeHtml, runsToHtml } from "../html";
import { runsToMarkdown } from "../markdown";
import { TextBlock } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import { leaveByArrow, plainArrow } from "./arrows";
import CalloutView from "./Callout.svelte";
import { CALLOUT_VARIANTS, calloutVariant, type CalloutVariant } from "./callout-variants";
import { inlineHtml, inlineMarkdown } from "./readers";
import { kindKey, retypeHere, retypeTyped, spaceRule } from "./typed";

export const CALLOUT = "callout";
const MARKER = new RegExp(`^> \\[!(${CALLOUT_VARIANTS.join("|")})\\]`, "i");

function consumeCallout(lines: readonly string[], index: number): number {
  let at = index + 1;
  while (at < lines.length && lines[at]!.startsWith(">")) at++;
  return at - index;
}

function calloutFromMarkdown(lines: readonly string[], context: ReaderContext): FragmentItem {
  const variant = calloutVariant(/^> \[!([^\]]*)\]/.exec(lines[0] ?? "")?.[1]);
  const text = lines
    .slice(1)
    .map((line) => line.slice(1).replace(/^\s/, ""))
    .join("\n");
  return { type: CALLOUT, props: { variant }, delta: inlineMarkdown(context, text) };
}

function calloutFromHtml(element: Element, context?: ReaderContext): FragmentItem {
  const named =
    element.getAttribute("data-callout") ?? /(?:^|\s)callout-(\S+)/.exec(element.getAttribute("class") ?? "")?.[1];
  return { type: CALLOUT, props: { variant: calloutVariant(named) }, delta: inlineHtml(context, element) };
}

export class Callout extends TextBlock {
  static override placeholder = "Callout\u2026";
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 20, detect: MARKER, consume: consumeCallout, interruptsParagraph: true },
  ];
  static override fromMarkdown: BlockClass["fromMarkdown"] = calloutFromMarkdown;
  static override htmlRules: readonly HtmlRule[] = [
    { selector: "[data-callout]", priority: 20 },
    { selector: "aside.callout", priority: 20 },
  ];
  static override fromHTML: BlockClass["fromHTML"] = calloutFromHtml;
  static override toMarkdown = (item: FragmentItem) => {
    const marker = `> [!${calloutVariant(item.props?.variant).toUpperCase()}]`;
    const text = runsToMarkdown(item.delta, { rawBreaks: true });
    return text === "" ? marker : [marker, ...text.split("\n").map((line) => `> ${line}`)].join("\n");
  };
  static override toHtml = (item: FragmentItem) => {
    const variant = escapeHtml(calloutVariant(item.props?.variant));
    return `<aside class="callout callout-${variant}" data-callout="${variant}">${runsToHtml(item.delta)}</aside>`;
  };

  override splitsOnEnter = false;
  override transformsEnabled = false;

  variant = $state<CalloutVariant>("note");

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.variant = calloutVariant(node.data.get("variant"));
    wyst.track(node.data.subscribe(() => (this.variant = calloutVariant(node.data.get("variant")))));
  }

  override ownProps(): Props {
    return { variant: this.variant };
  }

  setVariant(value: string): Promise<void> | undefined {
    if (!(CALLOUT_VARIANTS as readonly string[]).includes(value)) return undefined;
    this.variant = value as CalloutVariant;
    return this.writeData(() => this.node.data.set("variant", value));
  }

  cycleVariant(): Promise<void> | undefined {
    if (this.wyst.readonly) return undefined;
    return this.setVariant(CALLOUT_VARIANTS[(CALLOUT_VARIANTS.indexOf(this.variant) + 1) % CALLOUT_VARIANTS.length]!);
  }

  /** ArrowDown on the last line opens a paragraph below when no text block follows. */
  override keydown(event: KeyboardEvent): unknown {
    return plainArrow(event) === "down" && leaveByArrow(this.wyst, this, this.text, "down") ? true : undefined;
  }
}

/** Backspace at a callout's start makes an empty one a paragraph and keeps a written one as it is. */
const calloutKeys = {
  "callout:leave": kindKey(
    CALLOUT,
    "Make the empty callout a paragraph",
    ["Backspace"],
    ({ offset }) => offset === 0,
    (wyst, { block, text }) => (text.text === "" ? retypeHere(wyst, block, "paragraph") : undefined),
  ),
};

/** "!" and a space at a block's start make it a callout. */
const typedMarker = spaceRule(
  /^!$/,
  (wyst, block) => !(block instanceof Callout) && retypeTyped(wyst, block, " ", 2, CALLOUT, { variant: "note" }),
);

export const calloutExtension = extension(CALLOUT, {
  block: Callout,
  component: CalloutView,
  slashCommands: [
    {
      title: "Callout",
      icon: "!",
      aliases: ["callout", "note", "info", "warning"],
      group: "blocks",
      order: 10,
      run: (wyst: Wyst) => wyst.exec(CALLOUT),
    },
  ],
  actions: { [CALLOUT]: (wyst) => wyst.exec("block:transform", { type: CALLOUT }) },
  commands: calloutKeys,
  inputRules: [typedMarker],
});
