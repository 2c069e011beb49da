// The divider: a horizontal rule between blocks, with one caret position and no text.
import {
  EditorBlock,
  type BlockClass,
  type BlockSerializer,
  type DOMPoint,
  type HtmlRule,
  type MarkdownRule,
} from "../block.svelte";
import { extension, type FragmentItem } from "../extension";
import { defaultForms } from "../forms";
import type { Wyst } from "../wyst.svelte";
import DividerView from "./Divider.svelte";
import type { CommandContext, CommandDefinition } from "../commands";
import { contextCaret, spaceRule } from "./typed";

export const DIVIDER = "divider";

/** Up to 3 spaces, then three or more of one of "-", "*", "_", with spaces or tabs between and after. */
const THEMATIC_BREAK = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const LIST_TYPES = new Set(["list", "list-item"]);

export class Divider extends EditorBlock {
  static override markdownRules: readonly MarkdownRule[] = [
    { priority: 20, detect: THEMATIC_BREAK, consume: () => 1, interruptsParagraph: true },
  ];
  static override fromMarkdown: BlockClass["fromMarkdown"] = (): FragmentItem => ({ type: DIVIDER, partial: false });
  static override htmlRules: readonly HtmlRule[] = [{ selector: "hr" }];
  static override fromHTML: BlockClass["fromHTML"] = (): FragmentItem => ({ type: DIVIDER, partial: false });
  static override toMarkdown = () => "---";
  static override toHtml = () => "<hr>";

  override get positions(): number {
    return 1;
  }

  override getDOMPoint(): DOMPoint | undefined {
    return undefined;
  }

  override formSerializer(format: string): BlockSerializer | undefined {
    return defaultForms[format];
  }
}

/**
 * Puts a divider at the anchor block, which becomes the divider when it is an empty text block
 * that is no list item and holds no children; else the divider follows it, outside any list. An
 * empty paragraph after the divider takes the caret.
 */
export async function insertDivider(wyst: Wyst): Promise<boolean> {
  const block = wyst.selection.anchorBlock;
  if (!block) return false;
  await wyst.transact(() => ({ block: placeDivider(wyst, block), offset: 0 }));
  return true;
}

/** Places the divider and the paragraph after it, without committing; answers the paragraph. */
export function placeDivider(wyst: Wyst, block: EditorBlock): EditorBlock {
  const becomes =
    block.textBehavior?.container.length === 0 &&
    !LIST_TYPES.has(block.type) &&
    (block.node.children()?.length ?? 0) === 0;
  let at = block;
  if (becomes) block.retype(DIVIDER);
  else {
    while (at.parent && LIST_TYPES.has(at.parent.type)) at = at.parent;
    wyst.insertPending(DIVIDER, {}, at.parent?.id, at.index + 1);
  }
  return wyst.insertPending("paragraph", {}, at.parent?.id, at.index + (becomes ? 1 : 2));
}

/** The divider beside a collapsed caret at its block's edge: before it for Backspace, after it for Delete. */
function dividerBeside(context: CommandContext, side: "before" | "after") {
  const caret = contextCaret(context);
  if (!caret) return undefined;
  const { previous, next } = caret.block.getAdjacentSiblings();
  const divider = side === "before" ? caret.offset === 0 && previous : caret.offset === caret.text.text.length && next;
  return divider && divider.type === DIVIDER ? { caret, divider } : undefined;
}

/** Backspace or Delete next to a divider deletes it; the caret stays. */
function deleteDivider(side: "before" | "after", label: string, key: string): CommandDefinition {
  return {
    label,
    keys: [key],
    when: (context) => dividerBeside(context, side) !== undefined,
    run: (wyst, context) => {
      const found = dividerBeside(context, side);
      if (!found) return false;
      const { caret, divider } = found;
      void wyst.transact(() => divider.destroy(), { caret: { block: caret.block, offset: caret.offset } });
      return true;
    },
  };
}

/** "---" and a space in an empty block put a divider there and the caret in the paragraph after it. */
const typedRule = spaceRule(/^---$/, (wyst, block, _match, selection) => {
  if (block.textBehavior?.text !== "---" || selection.from !== 3) return false;
  let paragraph: EditorBlock | undefined;
  return wyst
    .shortcut(block, " ", (behavior) => {
      behavior.container.delete(0, 4);
      paragraph = placeDivider(wyst, block);
    })
    .then(() => {
      const live = paragraph && wyst.blocks.get(paragraph.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
});

export const dividerExtension = extension(DIVIDER, {
  block: Divider,
  component: DividerView,
  slashCommands: [
    {
      title: "Divider",
      icon: "\u2014",
      aliases: ["divider", "hr", "separator", "rule"],
      group: "blocks",
      order: 40,
      run: (wyst: Wyst) => wyst.exec("divider:insert"),
    },
  ],
  actions: { "divider:insert": (wyst) => insertDivider(wyst) },
  commands: {
    "divider:delete-before": deleteDivider("before", "Delete the divider before", "Backspace"),
    "divider:delete-after": deleteDivider("after", "Delete the divider after", "Delete"),
  },
  inputRules: [typedRule],
});
