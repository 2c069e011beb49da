// The dialogue line: one text drawn after a dash that lives in the view, never in the text.
import type { EditorBlock, MarkdownRule, ReaderContext } from "../block.svelte";
import type { Caret } from "../bookmarks";
import { extension, type Extension, type FragmentItem, type SplitRecord } from "../extension";
import { runsToMarkdown } from "../markdown";
import { TextBlock } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import DialogueView from "./Dialogue.svelte";
import { paragraphHtml, splitInto } from "./paragraph";
import { hasText, inlineMarkdown } from "./readers";
import { dropTyped, kindKey, retypeHere, retypeTyped, spaceRule } from "./typed";

export const DIALOGUE = "dialogue";
export const DEFAULT_DASH = "\u2013";

const MARKER_LINE = /^--[ ]+(.*)$/;

export class Dialogue extends TextBlock {
  static dash = DEFAULT_DASH;
  static readonly markdownMarker = "--";
  static override placeholder = "Dialogue...";
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 10, detect: /^-- /, consume: () => 1, interruptsParagraph: true },
  ];
  static override fromMarkdown = (lines: readonly string[], context: ReaderContext): FragmentItem | undefined => {
    const rest = MARKER_LINE.exec(lines[0] ?? "")?.[1];
    if (rest === undefined) return undefined;
    const delta = inlineMarkdown(context, rest);
    return hasText(delta) ? { type: DIALOGUE, delta } : undefined;
  };
  static override toMarkdown = (item: FragmentItem) => {
    const text = runsToMarkdown(item.delta);
    return text === "" ? "" : `${Dialogue.markdownMarker} ${text}`;
  };
  static override toHtml = (item: FragmentItem) => paragraphHtml("p", item);

  /** The dash the view draws before the line: the one its class was configured with. */
  get dash(): string {
    return (this.constructor as typeof Dialogue).dash;
  }
}

/** Enter in a line of dialogue: the tail starts a new line of dialogue. */
function dialogueSplit(wyst: Wyst, block: EditorBlock, split: SplitRecord): Caret | undefined {
  return block instanceof Dialogue ? splitInto(wyst, block, split, DIALOGUE) : undefined;
}

/** Enter on an empty line, Backspace at a line's start: the line becomes a paragraph. */
const leave = (wyst: Wyst, { block }: { block: EditorBlock }) => retypeHere(wyst, block, "paragraph");

const dialogueKeys = {
  "dialogue:leave-empty": kindKey(DIALOGUE, "Leave the dialogue", ["Enter"], ({ text }) => text.text === "", leave),
  "dialogue:leave": kindKey(DIALOGUE, "Make the line a paragraph", ["Backspace"], ({ offset }) => offset === 0, leave),
};

/** "--" and a space at a paragraph's start make it a line of dialogue; in an empty line, they are its own dash. */
const typedMarker = spaceRule(/^--$/, (wyst, block) => {
  if (block.type === "paragraph") return retypeTyped(wyst, block, " ", 3, DIALOGUE);
  return block instanceof Dialogue && block.text === "--" && dropTyped(wyst, block, " ", 3);
});

/** The dialogue extension; another dash makes a class of its own that the engine uses everywhere. */
export function dialogueExtension(options: { dash?: string } = {}): Extension {
  const dash = options.dash ?? DEFAULT_DASH;
  const block =
    dash === DEFAULT_DASH
      ? Dialogue
      : class extends Dialogue {
          static override dash = dash;
        };
  return extension(DIALOGUE, {
    block,
    component: DialogueView,
    commands: dialogueKeys,
    inputRules: [typedMarker],
    hooks: { onSplit: dialogueSplit },
  });
}

export const defaultDialogueExtension = dialogueExtension();
