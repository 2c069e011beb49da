// The dialogue line: one text drawn after a dash that lives in the view, never in the text.
import type { EditorBlock, MarkdownRule, ReaderContext } from "../block.svelte";
import { extension, type Extension, type FragmentItem, type SplitRecord } from "../extension";
import { runsToMarkdown } from "../markdown";
import { TextBlock } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";
import DialogueView from "./Dialogue.svelte";
import { paragraphHtml, splitInto } from "./paragraph";
import { hasText, inlineMarkdown } from "./readers";
import { collapsedCaret, retypeHere, retypeTyped, typesSpace } from "./typed";

export const DIALOGUE = "dialogue";
export const DEFAULT_DASH = "\u2013";

const MARKER_LINE = /^--[ ]+(.*)$/;

export class Dialogue extends TextBlock {
  static dash = DEFAULT_DASH;
  static readonly markdownMarker = "--";
  static override placeholder = "Dialogue...";
  static override markdownRules: readonly MarkdownRule[] = [{ priority: 10, detect: /^-- /, consume: () => 1, interruptsParagraph: true }];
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

/** Enter on an empty line leaves the dialogue; elsewhere the tail starts a new line of dialogue. */
function dialogueSplit(wyst: Wyst, block: EditorBlock, split: SplitRecord): EditorBlock | undefined {
  if (!(block instanceof Dialogue)) return undefined;
  if (block.text === "") {
    void retypeHere(wyst, block, "paragraph");
    return block;
  }
  return splitInto(wyst, block, split, DIALOGUE);
}

/** Backspace at the start of a line of dialogue makes it a paragraph; "--" and a space make one. */
function dialogueInput(wyst: Wyst, event: InputEvent, block: EditorBlock): unknown {
  const caret = collapsedCaret(block);
  if (!caret) return undefined;
  if (block instanceof Dialogue) {
    return event.inputType === "deleteContentBackward" && caret.offset === 0 ? retypeHere(wyst, block, "paragraph") : undefined;
  }
  if (block.type !== "paragraph" || !typesSpace(event) || caret.text.text.slice(0, caret.offset) !== "--") return undefined;
  return retypeTyped(wyst, block, " ", 3, DIALOGUE);
}

/** The dialogue extension; another dash makes a class of its own that the engine uses everywhere. */
export function dialogueExtension(options: { dash?: string } = {}): Extension {
  const dash = options.dash ?? DEFAULT_DASH;
  const block = dash === DEFAULT_DASH ? Dialogue : class extends Dialogue {
    static override dash = dash;
  };
  return extension(DIALOGUE, {
    block,
    component: DialogueView,
    hooks: { onSplit: dialogueSplit, onBeforeInput: dialogueInput },
  });
}

export const defaultDialogueExtension = dialogueExtension();
