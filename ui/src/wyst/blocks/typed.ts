// What the block types' input hooks share: the collapsed caret they act on, the typed
// shortcut that turns a block into another type, and the retyping of a block in place.
import type { EditorBlock, Props } from "../block.svelte";
import { TextBehavior } from "../text.svelte";
import type { Wyst } from "../wyst.svelte";

/** The caret of a hook's block: its text behaviour and offset, when the selection is collapsed. */
export function collapsedCaret(block: EditorBlock): { text: TextBehavior; offset: number } | undefined {
  const text = block.behaviors.get("text");
  const selection = block.selection;
  if (!(text instanceof TextBehavior) || !selection || selection.from !== selection.to) return undefined;
  return { text, offset: selection.from };
}

/** Whether the event types one space. */
export const typesSpace = (event: InputEvent) => event.inputType === "insertText" && event.data === " ";

/**
 * A typed shortcut that retypes the block: the typed character goes in and is committed on its
 * own, then the first `length` characters (the typed one included) are deleted and the block
 * becomes `type`, so that one undo gives back what was typed; the caret then goes to its start.
 */
export function retypeTyped(wyst: Wyst, block: EditorBlock, typed: string, length: number, type: string, props: Props = {}): symbol {
  void wyst
    .shortcut(block, typed, (behavior) => {
      behavior.container.delete(0, length);
      block.retype(type, props);
    })
    .then(() => {
      const live = wyst.blocks.get(block.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
  return wyst.BREAK;
}

/** Retypes the block in one transaction, the caret at its start. */
export function retypeHere(wyst: Wyst, block: EditorBlock, type: string, props: Props = {}): symbol {
  void wyst.transact(() => block.retype(type, props), { caret: { block, offset: 0 } });
  return wyst.BREAK;
}
